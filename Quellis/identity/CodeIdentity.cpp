/*
 * Reads the SHA-1 of the first certificate in a code signature, and uses it to build and check
 * code-signing requirements. ownLeafHash goes from the running process to its static code and
 * hands that to leafHash. requirement appends the resulting hash to an identifier clause. check
 * compiles a requirement text and validates the code on disk against it.
 */
#include "Quellis/identity/CodeIdentity.h"

#include "platform/security/OpenSSL.h"

namespace CodeIdentity {

namespace {

// Validation covers every architecture and nested code, with strict checks.
constexpr SecCSFlags validityFlags = kSecCSCheckAllArchitectures | kSecCSCheckNestedCode | kSecCSStrictValidate;  // 25

}  // namespace

std::optional<std::string> leafHash(const SecStaticCodeRef& code) {
    SecSigningInformation information;
    if (!code || SecCodeCopySigningInformation(code, kSecCSSigningInformation, &information) != errSecSuccess)
        return std::nullopt;
    // The header calls the front certificate the leaf; a signature with no certificates gives
    // none, as it does for unsigned code.
    if (!information.certificates || information.certificates->empty()) return std::nullopt;
    const auto digest = security::sha1(information.certificates->front().der);
    if (digest.empty()) return std::nullopt;
    return security::upperHex(digest);
}

std::optional<std::string> ownLeafHash() {
    SecCodeRef self;
    SecStaticCodeRef staticCode;
    if (SecCodeCopySelf(kSecCSDefaultFlags, &self) != errSecSuccess ||
        SecCodeCopyStaticCode(self, kSecCSDefaultFlags, &staticCode) != errSecSuccess)
        return std::nullopt;
    return leafHash(staticCode);
}

Requirement requirement(std::string_view identifier) {
    std::string text = "identifier \"" + std::string(identifier) + "\"";
    // When no hash can be read, the requirement is the identifier clause alone and is marked not
    // strong.
    if (const auto hash = ownLeafHash()) return {text + " and certificate leaf = H\"" + *hash + "\"", true};
    return {std::move(text), false};
}

bool check(const std::filesystem::path& url, std::string_view requirementText) {
    SecStaticCodeRef code;
    if (SecStaticCodeCreateWithPath(url, kSecCSDefaultFlags, &code) != errSecSuccess) return false;
    SecRequirementRef compiled;
    if (SecRequirementCreateWithString(std::string(requirementText), kSecCSDefaultFlags, &compiled) != errSecSuccess)
        return false;
    return SecStaticCodeCheckValidity(code, validityFlags, compiled) == errSecSuccess;
}

}  // namespace CodeIdentity
