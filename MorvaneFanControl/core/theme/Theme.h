#pragma once
// The theme in force and the colours and fonts the interface draws with. Its
// state and colour cache belong to the main thread; resolving a colour reads
// only the theme in force and the constant palettes.

#include <QFont>
#include <optional>

#include "MorvaneFanControl/core/theme/AppAppearance.h"
#include "MorvaneFanControl/core/theme/AppTheme.h"
#include "MorvaneFanControl/core/theme/Appearance.h"
#include "MorvaneFanControl/core/theme/Palette.h"
#include "MorvaneFanControl/core/theme/ThemeColor.h"

namespace morvane {

namespace Theme {

AppTheme current();
void setCurrent(AppTheme theme);

// The palette of the theme in force for an appearance.
const Palette& palette(Appearance appearance);

// The adaptive colour of one palette field.
Color hex(Palette::Field field);
// Text drawn in the accent colour: accentText, else accent.
Color tideText();
// The accent at 16 % opacity.
Color tideMist();
// Text on an accent fill: the background when the accent is light, else white.
Color onAccent();
// The temperature colour; muted without a reading.
Color heat(std::optional<double> celsius);
// The step of the heat scale, 0 (40 °C and below) to 50 (90 °C and above).
int heatStep(double celsius);

// The appearance to force on the application, or none to follow the system.
std::optional<Appearance> appearance(AppTheme theme, AppAppearance choice);

// Registers the font files in the resources' "Fonts" folder for this process.
void registerFonts();
// "Space Grotesk" when available, else the rounded system font (Inter here).
QFont display(double size, QFont::Weight weight = QFont::Normal);

}  // namespace Theme

}  // namespace morvane
