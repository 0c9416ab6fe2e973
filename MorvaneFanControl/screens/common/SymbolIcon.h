#pragma once
// A button's symbol icon in a theme colour that follows the theme and
// appearance in force: the icon is made again when the colour it would be
// drawn in has changed.

#include <string>

#include "MorvaneFanControl/core/theme/Palette.h"

class QAbstractButton;

namespace morvane {

void setSymbolIcon(QAbstractButton* button, const std::string& symbol, Palette::Field field, double side);

}  // namespace morvane
