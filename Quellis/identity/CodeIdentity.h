#pragma once
// Who signed the running program, and whether other code satisfies a
// code-signing requirement. The helper builds the requirement its clients must
// meet from it; the updater checks a downloaded application against it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/security/CodeSigning.h"

namespace CodeIdentity {

// A requirement text and whether it pins the signing certificate.
struct Requirement {
    std::string text;
    bool strong = false;
    bool operator==(const Requirement&) const = default;
};

// SHA-1 of the running program's leaf signing certificate, 40 uppercase
// hexadecimal digits; none without a certificate or when any step fails.
std::optional<std::string> ownLeafHash();

// The same for any static code.
std::optional<std::string> leafHash(const SecStaticCodeRef& code);

// identifier "ID" and certificate leaf = H"HASH" with the own leaf hash, or
// identifier "ID" alone (not strong) when the program has no certificate.
Requirement requirement(std::string_view identifier);

// Whether the code at the location is validly signed and satisfies the
// requirement text. Any failure is false.
bool check(const std::filesystem::path& url, std::string_view requirement);

}  // namespace CodeIdentity
