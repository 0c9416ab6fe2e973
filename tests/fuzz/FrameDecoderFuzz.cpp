// libFuzzer target for the transport's frame decoder. The first input byte
// picks how the rest is cut into reads; every frame the decoder gives must
// encode back to exactly the bytes it was read from.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/xpc/Frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = data[0] % 23 + 1;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    xpc::FrameDecoder decoder;
    std::size_t fed = 0, consumed = 0;
    xpc::Frame frame;
    while (true) {
        const auto status = decoder.next(frame);
        if (status == xpc::FrameDecoder::Status::frame) {
            const auto encoded = xpc::encode(frame);
            if (!encoded || consumed + encoded->size() > fed ||
                std::memcmp(encoded->data(), stream.data() + consumed, encoded->size()) != 0)
                __builtin_trap();
            consumed += encoded->size();
            continue;
        }
        if (status != xpc::FrameDecoder::Status::needMore) break;
        if (fed == stream.size()) break;
        const std::size_t take = std::min(chunk, stream.size() - fed);
        decoder.append(stream.subspan(fed, take));
        fed += take;
    }
    return 0;
}
