#pragma once
// Release notes and versions as the interface shows them: text from the web
// service, so plain, one line each, and bounded in number and length however
// many and long the manifest's are; what was left out ends in "…".

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace morvane::ReleaseNotes {

// The settings card's notes; the banner shows the first note only.
constexpr std::size_t cardCount = 12;
constexpr std::size_t noteLength = 280;
constexpr std::size_t versionLength = 32;

// At most count notes, each at most length characters with "…" where cut;
// when notes were left out, a last note "…".
std::vector<std::string> shown(const std::optional<std::vector<std::string>>& notes, std::size_t count,
                               std::size_t length = noteLength);

// The version on one line, at most versionLength characters.
std::string version(const std::string& version);

}  // namespace morvane::ReleaseNotes
