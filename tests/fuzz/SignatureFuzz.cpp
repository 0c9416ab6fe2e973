// libFuzzer target for the signature block. The input is taken as an
// executable with its signature appended (read from a memory file as the
// checks read a client's file) and, when it holds none, as the DER of a
// bundle's signature file. A signature that opens carries a manifest that
// encodes and decodes to itself, and no empty certificate.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/security/CmsSignature.h"
#include "platform/security/StaticCode.h"

namespace {

security::FileDescriptor memoryFile(const std::uint8_t* data, std::size_t size) {
    security::FileDescriptor file(::memfd_create("signature", MFD_CLOEXEC));
    if (!file || ::write(file.get(), data, size) != static_cast<ssize_t>(size)) __builtin_trap();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    security::StoredSignature stored;
    if (security::readEmbeddedSignature(memoryFile(data, size), &stored) == errSecSuccess) {
        if (stored.contentLength + stored.der.size() + security::embeddedTrailerSize != size) __builtin_trap();
    } else {
        stored.der.assign(data, data + size);
    }
    security::OpenedSignature opened;
    if (security::openSignature(stored.der, &opened) != errSecSuccess) return 0;
    for (const auto& certificate : opened.certificates)
        if (certificate.empty()) __builtin_trap();
    const auto again = security::Manifest::decode(opened.manifest.encode());
    if (!again || *again != opened.manifest) __builtin_trap();
    return 0;
}
