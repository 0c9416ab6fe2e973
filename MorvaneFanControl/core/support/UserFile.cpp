#include "MorvaneFanControl/core/support/UserFile.h"

#include <system_error>

#include "platform/files/AtomicFile.h"

namespace morvane {

namespace UserFile {

std::optional<std::string> write(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return "Could not create the folder " + file.parent_path().string() + ": " + error.message();
    return files::updateAtomically(file, bytes);
}

}  // namespace UserFile

}  // namespace morvane
