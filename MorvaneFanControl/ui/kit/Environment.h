#pragma once
// What a view reads from the place it is shown in: the light or dark
// appearance. A window (or any ancestor) sets it; every view below reads the
// nearest setting, so light and dark are passed down explicitly.

#include <QColor>

#include "MorvaneFanControl/core/theme/Palette.h"
#include "MorvaneFanControl/core/theme/ThemeColor.h"

class QWidget;

namespace morvane::kit {

// Sets the appearance for widget and everything below it and redraws them.
void setAppearance(QWidget* widget, Appearance appearance);
// The nearest setting among widget and its ancestors; without one, dark when
// the application's window colour is dark, else light.
Appearance appearance(const QWidget* widget);

// A theme colour as drawn inside widget.
QColor resolve(const Color& color, const QWidget* widget);
QColor color(Palette::Field field, const QWidget* widget);

}  // namespace morvane::kit
