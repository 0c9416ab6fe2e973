/*
 * Decodes a key's bytes by its four-character type. flt and ioft are little-endian; the ui and si
 * integers and the sp and fp fixed-point types are big-endian. flag is its first byte, and ch8*
 * and {fds are text. Each branch first checks that enough bytes are present; too few bytes, or a
 * type no branch matches, returns a default SMCValue.
 */
#include "Quellis/smc/SMCDecoder.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "Quellis/smc/Utf8.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint64_t littleEndian(Bytes bytes, std::size_t width) {
    std::uint64_t value = 0;
    // Counting down from the top index puts bytes[width - 1] in the least significant place and
    // bytes[0] in the most significant.
    for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

std::uint64_t bigEndian(Bytes bytes, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | bytes[i];
    return value;
}

// The two's-complement value of the low bits of an unsigned number.
std::int64_t signedOf(std::uint64_t value, std::size_t bits) {
    // If the sign bit is set, every bit above it is set too: 0xFF with 8 bits gives -1, while a
    // 64-bit value is already two's complement.
    if (bits < 64 && (value >> (bits - 1)) & 1) value |= ~std::uint64_t{0} << bits;
    return static_cast<std::int64_t>(value);
}

// The width of an integer type of the form "ui16" or "si8 " after its two-letter prefix.
std::size_t integerWidth(std::string_view type) {
    const auto size = type.substr(2);
    if (size == "8 ") return 1;
    if (size == "16") return 2;
    if (size == "32") return 4;
    // Any other suffix, such as "64", means 8 bytes.
    return 8;
}

std::string trimmedBlanks(std::string text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

SMCValue text(Bytes bytes) {
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The text ends at the first NUL, if there is one; invalid UTF-8 is repaired before the blanks
    // at both ends are trimmed.
    view = view.substr(0, view.find('\0'));
    return {SMCValue::Text{trimmedBlanks(Utf8::repaired(view))}};
}

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return std::nullopt;
}

// Types such as sp78 (signed) and fpe2 (unsigned): a big-endian 16-bit number
// with as many fraction bits as the last character's hexadecimal value.
SMCValue fixedPoint(std::string_view type, Bytes bytes) {
    if (type.size() != 4 || bytes.size() < 2) return {};
    if ((type[0] != 's' && type[0] != 'f') || type[1] != 'p') return {};
    const auto fraction = hexDigit(type[3]);
    // The third character must also be a hex digit, though only the last one sets the fraction
    // bits; only lowercase letters count as digits.
    if (!fraction || !hexDigit(type[2])) return {};
    const auto word = bigEndian(bytes, 2);
    const double value = type[0] == 's' ? static_cast<double>(signedOf(word, 16)) : static_cast<double>(word);
    // sp78 bytes 0x1A 0x80 give 6784 / 2^8 = 26.5; fpe2 bytes 0x1F 0x40 give 8000 / 2^2 = 2000.
    return {SMCValue::Number{std::ldexp(value, -*fraction)}};
}

SMCValue number(double value) { return {SMCValue::Number{value}}; }

}  // namespace

SMCValue SMCDecoder::decode(std::string_view type, Bytes bytes) {
    if (type == "flt ") {
        if (bytes.size() < 4) return {};
        return number(std::bit_cast<float>(static_cast<std::uint32_t>(littleEndian(bytes, 4))));
    }
    if (type == "ioft") {
        if (bytes.size() < 8) return {};
        // ioft holds 16 fraction bits, so 0x1A8000 gives 1736704 / 65536 = 26.5.
        return number(static_cast<double>(littleEndian(bytes, 8)) / 65536.0);
    }
    if (type == "ui8 " || type == "ui16" || type == "ui32" || type == "ui64") {
        const auto width = integerWidth(type);
        if (bytes.size() < width) return {};
        return number(static_cast<double>(bigEndian(bytes, width)));
    }
    if (type == "si8 " || type == "si16" || type == "si32" || type == "si64") {
        const auto width = integerWidth(type);
        if (bytes.size() < width) return {};
        return number(static_cast<double>(signedOf(bigEndian(bytes, width), 8 * width)));
    }
    if (type == "flag") {
        if (bytes.empty()) return {};
        return {SMCValue::Flag{bytes[0] != 0}};
    }
    if (type == "ch8*") return text(bytes);
    if (type == "{fds") {
        if (bytes.size() < 5) return {};
        // The first four bytes are skipped, and the rest is read as text.
        return text(bytes.subspan(4));
    }
    return fixedPoint(type, bytes);
}
