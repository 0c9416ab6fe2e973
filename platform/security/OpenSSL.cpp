/*
 * Wraps the OpenSSL calls for certificate encoding and SHA-1, and formats bytes as hex.
 */
#include "platform/security/OpenSSL.h"

#include <cstdio>

namespace security {

Bytes certificateDer(X509* certificate) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    // Owning der before the length check frees it on every return, after its bytes have been
    // copied out.
    const Buffer owned(der);
    if (length <= 0) return {};
    return Bytes(der, der + length);
}

namespace {
std::string hex(std::span<const std::uint8_t> bytes, const char* digits) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        // High nibble first: byte 0xA7 gives 'a' then '7' (or 'A' then '7').
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}
}  // namespace

std::string lowerHex(std::span<const std::uint8_t> bytes) { return hex(bytes, "0123456789abcdef"); }
std::string upperHex(std::span<const std::uint8_t> bytes) { return hex(bytes, "0123456789ABCDEF"); }

Bytes sha1(std::span<const std::uint8_t> bytes) {
    Bytes digest(20);
    unsigned int length = 0;
    // A digest of any other length is treated as failure.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1 || length != 20)
        return {};
    return digest;
}

}  // namespace security
