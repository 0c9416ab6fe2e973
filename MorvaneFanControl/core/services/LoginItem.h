#pragma once
// Opening the application at login, as an XDG autostart entry
// ("autostart/dev.morvane.fancontrol.desktop" in the user's configuration
// folder) that starts the running executable.

#include <filesystem>
#include <optional>
#include <string>

namespace morvane {

namespace LoginItem {

enum class Status { notRegistered, enabled };

// The entry in XDG_CONFIG_HOME (by default ~/.config).
std::filesystem::path entryFile();

// Registers when on, unregisters when off. None on success, else the failure's
// description.
[[nodiscard]] std::optional<std::string> set(bool on);
// Registers program as the login item (set uses the running executable).
[[nodiscard]] std::optional<std::string> set(bool on, const std::filesystem::path& program);

Status status();

// The desktop entry's Exec value for a program path: quoted and escaped so
// that every character of the path reaches the program as one word.
std::string execValue(const std::string& program);

}  // namespace LoginItem

}  // namespace morvane
