#pragma once
// Light or dark for the application's windows: the appearance the model
// forces, else the desktop's (a dark window colour means dark). The window's
// widget palette and the application's follow the theme in that appearance
// too, so what Qt draws itself (scroll bars, pickers and their lists, menus,
// check boxes, texts inside buttons) fits; the desktop's own palette is kept
// for reading its appearance, and a desktop that sets another palette while
// the application runs (light to dark) is followed.
#include <QPalette>

#include "MorvaneFanControl/core/theme/Palette.h"

class QWidget;

namespace morvane {

class AppModel;

namespace WindowAppearance {

Appearance of(const AppModel& model);
// The widget palette of the theme in force for an appearance.
QPalette palette(Appearance appearance);
// Sets appearance and palette on widget and everything below when they
// differ from what is set.
void apply(QWidget* widget, const AppModel& model);
// Applies to widget again whenever the application's palette changes (for as
// long as widget lives).
void follow(QWidget* widget, const AppModel& model);

}  // namespace WindowAppearance
}  // namespace morvane
