#pragma once
// A folder that only the current user can reach: the user's runtime folder
// when it is the user's own with mode 0700, else a new private folder made
// with mkdtemp in the temporary folder. Never a shared path that another user
// could have planted.

#include <filesystem>
#include <optional>

namespace morvane::PrivateFolder {

// Whether the folder exists, is no link, belongs to the current user and
// nobody else may enter it.
bool isPrivate(const std::filesystem::path& folder);

// The user's runtime folder when it is private; none otherwise.
std::optional<std::filesystem::path> runtime();

// The runtime folder when it is private, else a new folder; none when neither works.
std::optional<std::filesystem::path> make();

}  // namespace morvane::PrivateFolder
