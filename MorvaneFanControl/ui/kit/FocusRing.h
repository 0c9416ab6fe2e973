#pragma once
// The keyboard's reach for a custom control: Tab reaches it, Return and Enter
// press a push button as Space does, and while the control has a focus that
// came from the keyboard (Tab, Backtab, a shortcut, an arrow key among rows)
// a ring in the theme's accent lines its outline, drawn over whatever the
// control and its children draw. A focus a click gave shows no ring until a
// key is pressed in the control.

#include <QWidget>

namespace morvane::kit {

// Gives control Tab reach (it keeps a focus policy that already has it) and a
// focus ring on roundedRect(its rectangle, radius); a radius of half the
// height or more draws a capsule.
void giveFocusRing(QWidget* control, double radius);
// Whether control draws its focus ring now.
bool showsFocusRing(const QWidget* control);

// The ring's width and the width of the line of the window's colour inside it,
// which keeps the ring apart from an accent fill.
inline constexpr double focusRingWidth = 2;
inline constexpr double focusRingGap = 1.5;

}  // namespace morvane::kit
