#pragma once
// Writing a whole file of the user's (settings, defaults, the login item, an
// export, a picture) so that a reader sees either the old or the new content,
// creating its folder first. The file keeps its mode and a symbolic link leads
// the write to its target; a new file follows the umask.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/AtomicFile.h"

namespace morvane {

namespace UserFile {

// Creates the missing parent folders, then writes. None on success, else the
// failure's description. With Flush::later the file is replaced whole but
// reaches the disk only with files::makeDurable().
[[nodiscard]] std::optional<std::string> write(const std::filesystem::path& file, std::string_view bytes,
                                               files::Flush flush = files::Flush::now);

}  // namespace UserFile

}  // namespace morvane
