/*
 * Resolves an adaptive colour by running its builder on the current theme's palette for the
 * requested appearance, and turns 0xRRGGBB values into opaque QColors.
 */
#include "MorvaneFanControl/core/theme/ThemeColor.h"

#include "MorvaneFanControl/core/theme/Theme.h"

namespace morvane {

QColor ThemeColor::resolve(Appearance appearance) const { return build_(Theme::palette(appearance)); }

// Bits above the low 24 are ignored, and alpha is full.
QColor rgb(std::uint32_t value) {
    return QColor::fromRgb(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                           static_cast<int>(value & 0xFF));
}

}  // namespace morvane
