#pragma once
// The pictures, set by set: each draws what a user meets there in one look.

#include "tests/screens/pictures/Album.h"

namespace morvane::pictures {

// The menu-bar label on a dark and a light bar (no text to translate).
void drawMenuBarLabels(Album& album);
// The panel with one, two and three fans and with the helper missing; the
// update banner, full and compact, offered and downloading; the onboarding
// sheet in the main window.
void drawShell(Album& album, const Look& look);
// Every section of the main window at the window's size and tall enough to
// show the whole page, two profiles in the editor, and the overview's
// install card with the helper missing.
void drawSections(Album& album, const Look& look);
// The problem-report sheet alone in each of its states, and inside the main
// window with and without its preview.
void drawReport(Album& album, const Look& look);
// A custom profile and a rule's application named with 240 characters on the
// overview, the profiles list and its editor, the rules and the panel; and the
// focus ring that Tab shows on a chip, a row, the mode choice, a button, a
// swatch, the appearance choice and a switch.
void drawLongNamesAndFocus(Album& album, const Look& look);

}  // namespace morvane::pictures
