#pragma once
// A gzip stream of some text, for answers that a service sends compressed;
// zeros appended to it make a small stream that inflates to a large one.

#include <zlib.h>

#include <cstddef>
#include <string>

namespace testsupport {

// text followed by `zeros` zero bytes, gzip-compressed.
inline std::string gzip(const std::string& text, std::size_t zeros = 0) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out;
    char buffer[1 << 16];
    const auto pump = [&](const char* data, std::size_t size, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = static_cast<uInt>(size);
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0);
    };
    pump(text.data(), text.size(), Z_NO_FLUSH);
    const std::string block(1 << 20, '\0');
    for (std::size_t left = zeros; left > 0;) {
        const auto piece = std::min(left, block.size());
        pump(block.data(), piece, Z_NO_FLUSH);
        left -= piece;
    }
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    return out;
}

}  // namespace testsupport
