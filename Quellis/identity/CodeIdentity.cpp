#include "Quellis/identity/CodeIdentity.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>

namespace CodeIdentity {

namespace {

constexpr SecCSFlags validityFlags = kSecCSCheckAllArchitectures | kSecCSCheckNestedCode | kSecCSStrictValidate;  // 25

std::optional<std::string> sha1Hex(const std::vector<std::uint8_t>& bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1 || length != 20)
        return std::nullopt;
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", digest[i]);
        text += pair;
    }
    return text;
}

}  // namespace

std::optional<std::string> leafHash(const SecStaticCodeRef& code) {
    SecSigningInformation information;
    if (!code || SecCodeCopySigningInformation(code, kSecCSSigningInformation, &information) != errSecSuccess)
        return std::nullopt;
    if (!information.certificates || information.certificates->empty()) return std::nullopt;
    return sha1Hex(information.certificates->front().der);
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
