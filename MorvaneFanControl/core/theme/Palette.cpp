/*
 * Holds the constant palettes of every theme variant and the two lookups over them: one colour of
 * a palette by its Field tag, and the palette for a theme and appearance. Each palette lists its
 * values in the struct's member order, from background through heatHot, with accentText last. Only
 * morvaneDark sets accentText; the others leave it empty so accent is used. Ocean and terminal
 * have a single palette that serves both appearances.
 */
#include "MorvaneFanControl/core/theme/Palette.h"

namespace morvane {

namespace {

// Aggregate initialisation is by position. Every colour has the same type, so two swapped values
// swap their roles without any compiler error.
constexpr Palette morvaneDark{0x0E1015, 0x161922, 0x1C2029, 0x272B37, 0xEEF0F6, 0x9EA3B3,
                              0x1A66FF, 0xD477AD, 0x1A66FF, 0xD477AD, 0x80AAFF};
constexpr Palette morvaneLight{0xF4F5FB, 0xFFFFFF, 0xF7F8FD, 0xE4E7F2, 0x10131C,    0x5B6478,
                               0x0041C2, 0xB94689, 0x0041C2, 0xB94689, std::nullopt};
constexpr Palette graphiteDark{0x121315, 0x1A1B1E, 0x222327, 0x313338, 0xE6E7E9,    0xA3A7AE,
                               0xFF7A33, 0xFF7A33, 0x8B93A1, 0xFF7A33, std::nullopt};
constexpr Palette graphiteLight{0xEEEFF1, 0xFFFFFF, 0xF5F6F7, 0xD5D8DD, 0x16181C,    0x565C66,
                                0xE8590C, 0xE8590C, 0x6B7280, 0xE8590C, std::nullopt};
constexpr Palette ocean{0x071423, 0x0D2034, 0x12283F, 0x1F3B57, 0xE2F1F6,    0x93B3C4,
                        0x2DD4BF, 0x38BDF8, 0x2DD4BF, 0xFB7185, std::nullopt};
constexpr Palette terminal{0x030603, 0x070D07, 0x0C150C, 0x1C3B1F, 0xA6F5AE,    0x5FB46A,
                           0x39FF6A, 0x39FF6A, 0x39FF6A, 0xFFB000, std::nullopt};
constexpr Palette paperDark{0x18140F, 0x211B15, 0x29221B, 0x3A3027, 0xEBE1D1,    0xB3A48E,
                            0xD4955F, 0xE0B964, 0x8FB3C9, 0xD4955F, std::nullopt};
constexpr Palette paperLight{0xF3EDE2, 0xFBF8F1, 0xF0E9DC, 0xE0D5C2, 0x2B241D,    0x6A5E50,
                             0xA0522D, 0xC99A4B, 0x3F6E8C, 0xA0522D, std::nullopt};

}  // namespace

// One case per enumerator. A value outside the enum, which a cast from an integer could produce,
// returns background.
std::uint32_t Palette::operator[](Field field) const {
    switch (field) {
        case Field::background: return background;
        case Field::surface: return surface;
        case Field::tile: return tile;
        case Field::line: return line;
        case Field::text: return text;
        case Field::muted: return muted;
        case Field::accent: return accent;
        case Field::accent2: return accent2;
        case Field::heatCool: return heatCool;
        case Field::heatHot: return heatHot;
    }
    return background;
}

// Ocean and terminal ignore the appearance, and a theme value outside the enum gets morvaneDark.
// The reference points to a namespace-level constant, so it stays valid for the whole run.
const Palette& Palette::of(AppTheme theme, Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    switch (theme) {
        case AppTheme::morvane: return dark ? morvaneDark : morvaneLight;
        case AppTheme::graphite: return dark ? graphiteDark : graphiteLight;
        case AppTheme::ocean: return ocean;
        case AppTheme::terminal: return terminal;
        case AppTheme::paper: return dark ? paperDark : paperLight;
    }
    return morvaneDark;
}

}  // namespace morvane
