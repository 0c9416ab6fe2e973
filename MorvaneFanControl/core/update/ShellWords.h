#pragma once
// Quoting of texts that go into a shell command or an AppleScript string.

#include <string>
#include <string_view>

namespace morvane::ShellWords {

// One single-quoted shell word: "'" + the text with every "'" as "'\''" + "'".
std::string quoted(std::string_view text);

// An AppleScript string literal: every backslash doubled, then every double
// quote preceded by a backslash, between double quotes.
std::string appleScriptString(std::string_view text);

}  // namespace morvane::ShellWords
