/*
 * Builds the code-signing requirement text that clients must meet, together with a flag for which
 * form was built. The text always names the application identifier. When the running program's own
 * signature yields a certificate, the SHA-1 of that certificate's DER bytes is pinned as well,
 * printed as hex.
 */
#include "vek_helper/ClientRequirement.h"

#include <openssl/sha.h>

#include <array>
#include <cstdio>
#include <optional>

#include "Quellis/protocol/HelperInfo.h"
#include "platform/security/CodeSigning.h"

namespace {

// The SHA-1 of the running program's leaf signing certificate, 40 uppercase hex digits.
std::optional<std::string> ownLeafHash() {
    SecCodeRef code;
    SecStaticCodeRef staticCode;
    SecSigningInformation information;
    // Any failing step, or a signature with no certificates, gives none, and clientRequirement
    // then falls back to the identifier alone.
    if (SecCodeCopySelf(kSecCSDefaultFlags, &code) != errSecSuccess ||
        SecCodeCopyStaticCode(code, kSecCSDefaultFlags, &staticCode) != errSecSuccess ||
        SecCodeCopySigningInformation(staticCode, kSecCSSigningInformation, &information) != errSecSuccess ||
        !information.certificates || information.certificates->empty()) {
        return std::nullopt;
    }
    const auto& der = information.certificates->front().der;
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    SHA1(der.data(), der.size(), digest.data());
    std::string hex;
    for (const unsigned char byte : digest) {
        char pair[3];
        // Each byte becomes two uppercase digits, so 0x0A gives "0A" and the 20-byte digest gives
        // 40 characters; the third char holds the terminator.
        std::snprintf(pair, sizeof pair, "%02X", byte);
        hex += pair;
    }
    return hex;
}

}  // namespace

ClientRequirement clientRequirement() {
    const std::string identifier = "identifier \"" + std::string(HelperInfo::appIdentifier) + "\"";
    // The pinned text reads: identifier "<id>" and certificate leaf = H"<hex>", and it is marked
    // strong.
    if (const auto hash = ownLeafHash()) return {identifier + " and certificate leaf = H\"" + *hash + "\"", true};
    return {identifier, false};
}
