#pragma once
// Writing a whole file of the user's (settings, defaults, the login item, an
// export, a picture) so that a reader sees either the old or the new content,
// creating its folder first. The file keeps its mode and a symbolic link leads
// the write to its target; a new file follows the umask.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

namespace UserFile {

// Creates the missing parent folders, then writes. None on success, else the
// failure's description.
[[nodiscard]] std::optional<std::string> write(const std::filesystem::path& file, std::string_view bytes);

}  // namespace UserFile

}  // namespace morvane
