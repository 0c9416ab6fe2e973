#pragma once
// A four-character SMC code: four 8-bit characters, the first in the most
// significant byte ("#KEY" is 0x234B4559).

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct FourCC {
    std::uint32_t raw = 0;

    constexpr FourCC() = default;
    constexpr explicit FourCC(std::uint32_t value) : raw(value) {}
    // The text's first four bytes, padded with blanks; longer texts are cut.
    constexpr explicit FourCC(std::string_view text) {
        for (std::size_t i = 0; i < 4; ++i) {
            const auto byte = i < text.size() ? static_cast<unsigned char>(text[i]) : static_cast<unsigned char>(' ');
            raw = (raw << 8) | byte;
        }
    }

    // The four characters, most significant first; a byte outside 32...126 reads as "?".
    std::string description() const;

    constexpr auto operator<=>(const FourCC&) const = default;
};

template <>
struct std::hash<FourCC> {
    std::size_t operator()(FourCC code) const noexcept { return std::hash<std::uint32_t>{}(code.raw); }
};
