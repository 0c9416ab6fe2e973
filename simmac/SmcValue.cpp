/*
 * Converts between plain numbers and the raw bytes of SMC key types, and between four-character
 * key codes and 32-bit numbers. Type strings are parsed into an integer width and sign, or into a
 * fixed-point fraction-bit count. encodeNumber and decodeNumber dispatch on that result: "flt "
 * and "ioft" are little-endian, while integer and fixed-point types go big-endian through
 * bigEndian and readBigEndian. describeValue builds on decodeNumber and falls back to quoted text
 * or hexBytes; nothing here keeps state.
 */
#include "simmac/SmcValue.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

namespace simmac {

namespace {

// Width is in bytes (1, 2, 4 or 8), not bits.
struct Integer {
    std::size_t width;
    bool isSigned;
};

// Only "ui" or "si" followed by "8 " (with the blank), "16", "32" or "64" is accepted: "si16"
// gives width 2, signed, while "ui24" gives none.
std::optional<Integer> integerType(std::string_view type) {
    if (type.size() != 4) return std::nullopt;
    const std::string_view kind = type.substr(0, 2);
    if (kind != "ui" && kind != "si") return std::nullopt;
    const std::string_view bits = type.substr(2);
    std::size_t width = 0;
    if (bits == "8 ")
        width = 1;
    else if (bits == "16")
        width = 2;
    else if (bits == "32")
        width = 4;
    else if (bits == "64")
        width = 8;
    else
        return std::nullopt;
    return Integer{width, kind == "si"};
}

struct FixedPoint {
    bool isSigned;
    int fractionBits;
};

// Lowercase only, so an uppercase hex letter rejects the type.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The third character is only checked to be a hex digit; the fourth sets the fraction bits, so
// "sp78" is signed with 8 and "fpe2" unsigned with 2.
std::optional<FixedPoint> fixedPointType(std::string_view type) {
    if (type.size() != 4 || (type[0] != 's' && type[0] != 'f') || type[1] != 'p') return std::nullopt;
    if (hexDigit(type[2]) < 0) return std::nullopt;
    const int fraction = hexDigit(type[3]);
    if (fraction < 0) return std::nullopt;
    return FixedPoint{type[0] == 's', fraction};
}

// value rounded and clamped to the range of a signed or unsigned integer of width bytes.
std::uint64_t clampedInteger(double value, std::size_t width, bool isSigned) {
    // std::round takes halves away from zero: 2.5 gives 3, -2.5 gives -3.
    const double rounded = std::round(value);
    const int bits = static_cast<int>(width * 8);
    if (isSigned) {
        const double low = -std::ldexp(1.0, bits - 1);
        const double high = std::ldexp(1.0, bits - 1) - 1;
        // For one signed byte the range is -128...127: 200 gives 127, and -300 gives -128, whose
        // upper bits bigEndian later drops, leaving 0x80.
        if (rounded <= low) return static_cast<std::uint64_t>(static_cast<std::int64_t>(low));
        // Built from integers because 2^63 - 1 is not exact as a double, so converting high itself
        // would overflow at width 8.
        if (rounded >= high) return (std::uint64_t{1} << (bits - 1)) - 1;
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(rounded));
    }
    if (rounded <= 0) return 0;
    const double high = std::ldexp(1.0, bits);
    // Shifting by 64 is undefined, so width 8 takes the largest uint64 directly.
    if (rounded >= high) return bits == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
    return static_cast<std::uint64_t>(rounded);
}

// Most significant byte first: 0x12C0 at width 2 gives 12 C0, and bytes above width are dropped.
std::vector<std::uint8_t> bigEndian(std::uint64_t value, std::size_t width) {
    std::vector<std::uint8_t> bytes(width);
    for (std::size_t i = 0; i < width; ++i) bytes[width - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

// Precondition: bytes holds at least width bytes, which decodeNumber ensures through numericSize.
std::uint64_t readBigEndian(std::span<const std::uint8_t> bytes, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | bytes[i];
    return value;
}

// If the width's top bit is set, the bits above it are filled: width 2 and 0xFF38 read as -200.
double signExtended(std::uint64_t value, std::size_t width) {
    const int bits = static_cast<int>(width * 8);
    if (bits < 64 && (value >> (bits - 1)) & 1) value |= ~std::uint64_t{0} << bits;
    return static_cast<double>(static_cast<std::int64_t>(value));
}

// Stops at the first NUL byte, then strips blanks at both ends; empty or all-blank text gives "".
std::string trimmedText(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (byte == 0) break;
        text.push_back(static_cast<char>(byte));
    }
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Missing characters become blanks and those past the fourth are dropped, so "fan" and "fan " give
// the same code.
smc::KeyCode smc::keyCode(std::string_view text) {
    smc::KeyCode code = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto byte = i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{' '};
        code = (code << 8) | byte;
    }
    return code;
}

std::string smc::keyCodeText(smc::KeyCode code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<std::uint8_t>(code >> shift);
        text.push_back(byte >= 32 && byte <= 126 ? static_cast<char>(byte) : '?');
    }
    return text;
}

// Unlike keyCode, this pads and truncates nothing; the length must be four.
bool smc::isKeyCodeText(std::string_view text) {
    if (text.size() != 4) return false;
    for (const char c : text) {
        if (c < 32 || c > 126) return false;
    }
    return true;
}

std::optional<std::size_t> numericSize(std::string_view type) {
    if (type == "flt ") return 4;
    if (type == "ioft") return 8;
    if (type == "flag") return 1;
    if (const auto integer = integerType(type)) return integer->width;
    if (fixedPointType(type)) return 2;
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> encodeNumber(std::string_view type, double value) {
    // NaN and infinities give none before the type is even looked at.
    if (!std::isfinite(value)) return std::nullopt;
    if (type == "flt ") {
        // The value is narrowed to float first, and its bytes are written low byte first on any
        // host.
        const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                         static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    }
    if (type == "ioft") {
        // 16.16 fixed point: 1.5 times 65536 is 98304, stored as 00 80 01 00 00 00 00 00. The
        // clamp is unsigned, so negative values store 0.
        const std::uint64_t raw = clampedInteger(value * 65536.0, 8, false);
        std::vector<std::uint8_t> bytes(8);
        for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
        return bytes;
    }
    if (type == "flag") return std::vector<std::uint8_t>{static_cast<std::uint8_t>(value != 0 ? 1 : 0)};
    if (const auto integer = integerType(type)) {
        return bigEndian(clampedInteger(value, integer->width, integer->isSigned), integer->width);
    }
    if (const auto fixed = fixedPointType(type)) {
        // The value is scaled by 2^fractionBits before rounding: 45.5 as "sp78" is 11648, bytes 2D
        // 80.
        return bigEndian(clampedInteger(std::ldexp(value, fixed->fractionBits), 2, fixed->isSigned), 2);
    }
    return std::nullopt;
}

std::optional<double> decodeNumber(std::string_view type, std::span<const std::uint8_t> bytes) {
    const auto size = numericSize(type);
    // Bytes beyond the type's size are ignored; this one check covers the reads of every later
    // branch.
    if (!size || bytes.size() < *size) return std::nullopt;
    if (type == "flt ") {
        const std::uint32_t bits = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                   std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
        return static_cast<double>(std::bit_cast<float>(bits));
    }
    if (type == "ioft") {
        std::uint64_t raw = 0;
        // The value is built from the last byte down, which matches encodeNumber's low-byte-first
        // order.
        for (int i = 7; i >= 0; --i) raw = (raw << 8) | bytes[static_cast<std::size_t>(i)];
        return static_cast<double>(raw) / 65536.0;
    }
    if (type == "flag") return bytes[0] != 0 ? 1.0 : 0.0;
    if (const auto integer = integerType(type)) {
        const std::uint64_t raw = readBigEndian(bytes, integer->width);
        return integer->isSigned ? signExtended(raw, integer->width) : static_cast<double>(raw);
    }
    // numericSize accepted the type and no earlier branch matched, so it is fixed point and fixed
    // holds a value.
    const auto fixed = fixedPointType(type);
    const std::uint64_t raw = readBigEndian(bytes, 2);
    const double whole = fixed->isSigned ? signExtended(raw, 2) : static_cast<double>(raw);
    // 2D 80 as "sp78" reads 11648 / 256 = 45.5.
    return std::ldexp(whole, -fixed->fractionBits);
}

std::string describeValue(std::string_view type, std::span<const std::uint8_t> bytes) {
    // The flag is checked before decodeNumber so it reads true or false rather than 1 or 0.
    if (type == "flag" && !bytes.empty()) return bytes[0] != 0 ? "true" : "false";
    if (const auto number = decodeNumber(type, bytes)) {
        char text[64];
        // Six significant digits: 45.5 prints as 45.5, and 1234567 prints as 1.23457e+06.
        std::snprintf(text, sizeof text, "%.6g", *number);
        return text;
    }
    if (type == "ch8*") return "\"" + trimmedText(bytes) + "\"";
    if (type == "{fds" && bytes.size() > 4) return "\"" + trimmedText(bytes.subspan(4)) + "\"";
    // Other types, and numeric ones with too few bytes, end here.
    return hexBytes(bytes);
}

std::string hexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Room for two hex digits and the terminating NUL.
    char pair[4];
    for (const std::uint8_t byte : bytes) {
        if (!text.empty()) text.push_back(' ');
        std::snprintf(pair, sizeof pair, "%02X", byte);
        text += pair;
    }
    return text;
}

}  // namespace simmac
