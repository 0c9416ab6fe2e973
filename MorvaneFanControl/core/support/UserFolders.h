#pragma once
// The current user's own folders. Application Support is the user's data
// folder (XDG_DATA_HOME, by default ~/.local/share).

#include <filesystem>

namespace morvane {

namespace UserFolders {

std::filesystem::path applicationSupport();
// The user's home folder; empty when unknown.
std::filesystem::path home();

}  // namespace UserFolders

}  // namespace morvane
