/*
 * Repairs bytes into valid UTF-8 in one left-to-right scan. ASCII passes through unchanged. For
 * any other byte, the lead table gives how many continuation bytes must follow and the range
 * allowed for the first of them. A complete sequence is copied, while any shorter valid prefix is
 * replaced by a single U+FFFD.
 */
#include "Quellis/smc/Utf8.h"

#include <cstdint>

namespace {

// U+FFFD in UTF-8, appended once for each rejected sequence.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct Lead {
    int continuation = -1;                 // bytes that must follow; -1 when the byte cannot begin a sequence
    std::uint8_t low = 0x80, high = 0xBF;  // the range of the first continuation byte
};

// The narrowed first-continuation ranges reject overlong forms (E0, F0), UTF-16 surrogates (ED)
// and code points above U+10FFFF (F4). C0, C1, F5 to FF and stray continuation bytes get -1.
Lead lead(std::uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {1};
    if (byte == 0xE0) return {2, 0xA0, 0xBF};
    if (byte == 0xED) return {2, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {2};
    if (byte == 0xF0) return {3, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {3};
    if (byte == 0xF4) return {3, 0x80, 0x8F};
    return {};
}

}  // namespace

std::string Utf8::repaired(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte < 0x80) {
            text += static_cast<char>(byte);
            ++i;
            continue;
        }
        const Lead expected = lead(byte);
        std::size_t length = 1;  // bytes of a valid prefix of the sequence
        // The end of input also stops the loop, so a sequence cut off at the end is replaced.
        for (int k = 0; k < expected.continuation && i + length < bytes.size(); ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + length]);
            const bool fits = k == 0 ? next >= expected.low && next <= expected.high : next >= 0x80 && next <= 0xBF;
            if (!fits) break;
            ++length;
        }
        if (expected.continuation >= 0 && length == static_cast<std::size_t>(expected.continuation) + 1) {
            text.append(bytes.substr(i, length));
        } else {
            text.append(replacement);
        }
        // Advancing past the valid prefix only, not the byte that broke it, lets that byte start
        // anew. For example, E2 82 41 gives U+FFFD and then "A".
        i += length;
    }
    return text;
}
