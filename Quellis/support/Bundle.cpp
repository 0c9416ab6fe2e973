/*
 * Finds resource files relative to the running executable, read from /proc/self/exe: two folders
 * up, then "Resources". resource honours the MORVANE_RESOURCES override, while ownResource always
 * uses the executable's own folder. Both go through fileIn, which returns a path only for an
 * existing regular file.
 */
#include "Quellis/support/Bundle.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace Bundle {

fs::path executablePath() {
    std::error_code error;
    auto path = fs::read_symlink("/proc/self/exe", error);
    // Gives an empty path when the link cannot be read.
    return error ? fs::path{} : path;
}

namespace {

// "name.ext" in folder (and its subfolder), when it is a file there.
std::optional<fs::path> fileIn(fs::path folder, std::string_view name, std::string_view ext,
                               std::string_view subfolder) {
    // An empty name is refused, and so is a '/' in name or ext, so the file must lie directly in
    // the folder or subfolder.
    if (name.empty() || name.find('/') != std::string_view::npos || ext.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    fs::path path = std::move(folder);
    if (!subfolder.empty()) path /= fs::path(subfolder);
    std::string file(name);
    // With an empty ext, no dot is appended, so the file is just "name".
    if (!ext.empty()) file += "." + std::string(ext);
    path /= file;
    std::error_code error;
    // The error_code form reports a missing or unreadable path as none instead of throwing.
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    return path;
}

}  // namespace

fs::path ownResourcesFolder() {
    // .../Contents/MacOS/program -> .../Contents/Resources
    return executablePath().parent_path().parent_path() / "Resources";
}

fs::path resourcesFolder() {
    // An empty variable counts as unset.
    if (const char* overridden = std::getenv("MORVANE_RESOURCES"); overridden && *overridden) return overridden;
    return ownResourcesFolder();
}

std::optional<fs::path> resource(std::string_view name, std::string_view ext, std::string_view subfolder) {
    return fileIn(resourcesFolder(), name, ext, subfolder);
}

std::optional<fs::path> ownResource(std::string_view name, std::string_view ext) {
    return fileIn(ownResourcesFolder(), name, ext, {});
}

}  // namespace Bundle
