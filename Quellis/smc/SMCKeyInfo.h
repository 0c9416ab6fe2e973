#pragma once
// What the SMC tells of one key: its code, the value's type code, size and attributes.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "Quellis/smc/FourCC.h"

struct SMCKeyInfo {
    FourCC key;
    FourCC type;  // such as "flt " or "ui8 "
    std::int64_t size = 0;
    std::uint8_t attributes = 0;

    bool operator==(const SMCKeyInfo&) const = default;
};

template <>
struct std::hash<SMCKeyInfo> {
    std::size_t operator()(const SMCKeyInfo& info) const noexcept {
        std::size_t seed = std::hash<FourCC>{}(info.key);
        const auto mix = [&seed](std::size_t value) {
            seed ^= value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
        };
        mix(std::hash<FourCC>{}(info.type));
        mix(std::hash<std::int64_t>{}(info.size));
        mix(info.attributes);
        return seed;
    }
};
