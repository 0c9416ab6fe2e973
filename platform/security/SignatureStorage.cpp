/*
 * Locates a stored signature. A single file carries it at its end as content, then the DER
 * signature, then a fixed trailer of an 8-byte big-endian length and a magic value, while a bundle
 * keeps it in a separate file. readSignature picks between the two and fills der and
 * contentLength.
 */
#include <cstring>

#include "platform/security/CmsSignature.h"
#include "platform/security/StaticCode.h"

namespace security {

OSStatus readEmbeddedSignature(const FileDescriptor& file, StoredSignature* signature) {
    const auto status = statOf(file);
    if (!status) return errSecCSInternalError;
    // A non-regular file cannot carry a signature and counts as unsigned, not as an error.
    if (!S_ISREG(status->st_mode)) return errSecCSUnsigned;
    const auto size = static_cast<std::uint64_t>(status->st_size);
    if (size < embeddedTrailerSize) return errSecCSUnsigned;
    const auto trailer = readAt(file, size - embeddedTrailerSize, embeddedTrailerSize);
    if (!trailer) return errSecCSInternalError;
    if (std::memcmp(trailer->data() + 8, embeddedMagic, sizeof embeddedMagic) != 0) return errSecCSUnsigned;
    std::uint64_t length = 0;
    // Big-endian: a trailer starting with six zero bytes, then 01 2C, gives a length of 300.
    for (int i = 0; i < 8; ++i) length = (length << 8) | (*trailer)[static_cast<std::size_t>(i)];
    // The last bound keeps the subtraction below from wrapping; the size check above already does
    // the same for size minus the trailer.
    if (length == 0 || length > maxSignatureBytes || length > size - embeddedTrailerSize)
        return errSecCSSignatureFailed;
    const std::uint64_t contentLength = size - embeddedTrailerSize - length;
    auto der = readAt(file, contentLength, length);
    if (!der) return errSecCSInternalError;
    signature->der = std::move(*der);
    signature->contentLength = contentLength;
    return errSecSuccess;
}

OSStatus readBundleSignature(const std::filesystem::path& bundle, StoredSignature* signature) {
    const FileDescriptor file = openForReading(bundle / bundleSignatureFile);
    if (!file) return errSecCSUnsigned;
    const auto status = statOf(file);
    if (!status || !S_ISREG(status->st_mode)) return errSecCSUnsigned;
    const auto size = static_cast<std::uint64_t>(status->st_size);
    if (size == 0 || size > maxSignatureBytes) return errSecCSSignatureFailed;
    auto der = readAt(file, 0, size);
    if (!der) return errSecCSInternalError;
    signature->der = std::move(*der);
    // A bundle signature covers no prefix of its file.
    signature->contentLength = 0;
    return errSecSuccess;
}

OSStatus readSignature(const SecStaticCode& code, StoredSignature* signature) {
    if (code.kind == SecStaticCode::Kind::bundle) return readBundleSignature(code.path, signature);
    // Reads through the descriptor already held instead of reopening the path.
    if (code.opened) return readEmbeddedSignature(*code.opened, signature);
    const FileDescriptor file = openForReading(code.path);
    if (!file) return errSecCSStaticCodeNotFound;
    return readEmbeddedSignature(file, signature);
}

}  // namespace security
