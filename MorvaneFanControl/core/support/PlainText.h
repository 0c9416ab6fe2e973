#pragma once
// Text that comes from outside (a web service, a file, the helper, another
// program), made harmless to show: what steers the direction of the text
// (right-to-left overrides, embeddings and isolates, direction marks) and
// other control characters are taken out, so that a text cannot reorder or
// hide what stands around it. Line breaks stay where lines are wanted, and
// tabs stay; other line and paragraph separators become line breaks.

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace morvane::PlainText {

// The text with its control characters taken out; with lines false, line
// breaks become blanks.
QString shown(const QString& text, bool lines = true);
std::string shown(std::string_view text, bool lines = true);

// At most maxCharacters characters (Unicode code points, never half of one):
// a longer text is cut and ends with "…".
std::string bounded(std::string_view text, std::size_t maxCharacters);

// The longest start of a UTF-8 text that has at most maxBytes bytes and ends
// between two characters.
std::string_view prefix(std::string_view text, std::size_t maxBytes);

}  // namespace morvane::PlainText
