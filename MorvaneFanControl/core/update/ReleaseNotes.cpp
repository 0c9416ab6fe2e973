/*
 * Bounds release notes and versions for display: each text is cut, made plain through PlainText,
 * then cut again to the limit.
 */
#include "MorvaneFanControl/core/update/ReleaseNotes.h"

#include <algorithm>

#include "MorvaneFanControl/core/support/PlainText.h"

namespace morvane::ReleaseNotes {

namespace {

// Cut first, so that a note of any length costs only what is shown.
std::string line(const std::string& text, std::size_t length) {
    // The inner cut keeps length + 1 characters, so shown works on little more than the limit. The
    // outer cut enforces the final length.
    return PlainText::bounded(PlainText::shown(PlainText::bounded(text, length + 1), false), length);
}

}  // namespace

std::vector<std::string> shown(const std::optional<std::vector<std::string>>& notes, std::size_t count,
                               std::size_t length) {
    std::vector<std::string> lines;
    if (!notes) return lines;
    // Example: 15 notes with count 12 give 12 cut lines plus "…", 13 in all. Missing notes give no
    // lines.
    const auto kept = std::min(count, notes->size());
    lines.reserve(kept + 1);
    for (std::size_t i = 0; i < kept; ++i) lines.push_back(line((*notes)[i], length));
    if (notes->size() > kept) lines.emplace_back("…");
    return lines;
}

std::string version(const std::string& version) { return line(version, versionLength); }

}  // namespace morvane::ReleaseNotes
