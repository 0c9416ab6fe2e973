#pragma once
// Finds the texts of a window that a user cannot read whole: the window is
// drawn into a device that draws nothing but notes every text drawn, where it
// lies and what clips it. A text fails when it is cut (by its own widget, a
// box around it or the window) or when it was shortened with an ellipsis and
// its widget offers no tooltip with the whole text. A widget that shows a text
// fails when it lies partly outside the window.

#include <QSize>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QWidget;

namespace morvane::fittest {

struct Fault {
    QString widget;  // object names from the window down, "/"-separated
    QString text;
    std::string why;
};

// The faults of the whole window, or only of what within (a widget in it) holds.
std::vector<Fault> faults(QWidget& window, const QWidget* within = nullptr);

// The texts widget draws as a part of window, in the order drawn.
QStringList drawnTexts(QWidget& window, const QWidget& widget);

// One line a fault, for a test's failure message.
std::string describe(const std::vector<Fault>& faults);

}  // namespace morvane::fittest
