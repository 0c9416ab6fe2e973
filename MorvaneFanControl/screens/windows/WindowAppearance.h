#pragma once
// Light or dark for the application's windows: the appearance the model
// forces, else the desktop's (a dark window colour means dark).
#include "MorvaneFanControl/core/theme/Palette.h"

class QWidget;

namespace morvane {

class AppModel;

namespace WindowAppearance {

Appearance of(const AppModel& model);
// Sets it on widget and everything below when it differs from what is set.
void apply(QWidget* widget, const AppModel& model);

}  // namespace WindowAppearance
}  // namespace morvane
