#pragma once
// The eleven colours of one theme variant, each 0xRRGGBB.

#include <cstdint>
#include <optional>

#include "MorvaneFanControl/core/theme/AppTheme.h"
#include "MorvaneFanControl/core/theme/Appearance.h"

namespace morvane {

struct Palette {
    // The fields a screen can ask Theme::hex for.
    enum class Field : std::uint8_t {
        background,
        surface,
        tile,
        line,
        text,
        muted,
        accent,
        accent2,
        heatCool,
        heatHot
    };

    std::uint32_t background;
    std::uint32_t surface;
    std::uint32_t tile;
    std::uint32_t line;
    std::uint32_t text;
    std::uint32_t muted;
    std::uint32_t accent;
    std::uint32_t accent2;
    std::uint32_t heatCool;
    std::uint32_t heatHot;
    // Text drawn in the accent colour; accent serves when none.
    std::optional<std::uint32_t> accentText;

    std::uint32_t operator[](Field field) const;
    bool operator==(const Palette&) const = default;

    // The variant of a theme; dark-only themes have one for both appearances.
    static const Palette& of(AppTheme theme, Appearance appearance);
};

}  // namespace morvane
