#pragma once
// Putting an unpacked application in place of the running bundle so that an
// application stays whole at every step: the new bundle is copied next to the
// old one first, the two are swapped by rename, and only then is the old one
// removed. A failure before the swap leaves the old bundle untouched.

#include <filesystem>
#include <optional>
#include <string>

namespace morvane::BundleReplacement {

// The copy next to the bundle, and the old bundle after the swap.
std::filesystem::path incoming(const std::filesystem::path& bundle);
std::filesystem::path outgoing(const std::filesystem::path& bundle);

// Replaces the bundle with the user's own rights. None on success, else why not.
[[nodiscard]] std::optional<std::string> replace(const std::filesystem::path& bundle, const std::filesystem::path& app);

// The same steps as one shell command, for the administrator runner; every
// path is one single-quoted shell word.
std::string shellCommand(const std::filesystem::path& bundle, const std::filesystem::path& app);

// The AppleScript that runs the shell command with administrator privileges.
std::string appleScript(const std::filesystem::path& bundle, const std::filesystem::path& app);

// A shell command that starts the executable a second after now, and not
// before the process pid (the one being replaced) has ended.
std::string relaunchCommand(const std::filesystem::path& executable, long pid);

}  // namespace morvane::BundleReplacement
