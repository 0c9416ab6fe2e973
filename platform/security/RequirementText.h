#pragma once
// The code-signing requirement language this stand-in understands:
//     identifier "ID"
//     identifier "ID" and certificate leaf = H"<40 hexadecimal digits>"
// Tokens are separated by blanks (spaces or tabs; none needed around "=" or
// before a quote). The identifier is non-empty and holds no quote, backslash or
// control character. Anything else does not compile.

#include <optional>
#include <string>
#include <string_view>

namespace security {

struct RequirementText {
    std::string identifier;
    // The pinned leaf certificate's SHA-1, 40 uppercase hexadecimal digits.
    std::optional<std::string> leafHash;

    static std::optional<RequirementText> parse(std::string_view text);
};

}  // namespace security
