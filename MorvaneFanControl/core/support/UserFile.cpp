/*
 * Writes a user file by first creating its parent folders, reporting a folder failure with its
 * path and system message, then handing the bytes to files::updateAtomically.
 */
#include "MorvaneFanControl/core/support/UserFile.h"

#include <system_error>

namespace morvane {

namespace UserFile {

std::optional<std::string> write(const std::filesystem::path& file, std::string_view bytes, files::Flush flush) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return "Could not create the folder " + file.parent_path().string() + ": " + error.message();
    return files::updateAtomically(file, bytes, flush);
}

}  // namespace UserFile

}  // namespace morvane
