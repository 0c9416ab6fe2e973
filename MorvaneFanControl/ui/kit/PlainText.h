#pragma once
// Texts of the interface are plain text: no label interprets markup, and what
// came from outside loses the characters that would reorder or hide what
// stands around it (PlainText::shown). Tooltips that look like markup are
// shown as the text they are.

#include <QString>

namespace morvane::kit {

// The text as a label shows it: control and direction characters taken out.
QString plain(const QString& text);

// Makes every tooltip of the application plain text; called once by the first
// label, repeated calls do nothing.
void plainToolTips();

}  // namespace morvane::kit
