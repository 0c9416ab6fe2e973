#pragma once
// The one place that makes the screen of a section and the problem-report
// sheet's content; the main window asks here each time it shows one.
#include <QWidget>

#include "MorvaneFanControl/screens/windows/AppSection.h"

namespace morvane {

class AppModel;

namespace SectionViews {

// A new screen for the section.
QWidget* make(AppSection section, AppModel& model);
// A new problem-report sheet.
QWidget* makeReport(AppModel& model);

}  // namespace SectionViews
}  // namespace morvane
