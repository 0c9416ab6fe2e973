// libFuzzer target for the signed-file manifest's decoder. A manifest it
// accepts must encode, and its encoding must decode to the same manifest.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/security/Manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto manifest = security::Manifest::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!manifest) return 0;
    const auto again = security::Manifest::decode(manifest->encode());
    if (!again || *again != *manifest) __builtin_trap();
    return 0;
}
