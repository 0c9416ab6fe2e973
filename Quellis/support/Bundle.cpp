#include "Quellis/support/Bundle.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace Bundle {

fs::path executablePath() {
    std::error_code error;
    auto path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path{} : path;
}

fs::path resourcesFolder() {
    if (const char* overridden = std::getenv("MORVANE_RESOURCES"); overridden && *overridden) return overridden;
    // .../Contents/MacOS/program -> .../Contents/Resources
    return executablePath().parent_path().parent_path() / "Resources";
}

std::optional<fs::path> resource(std::string_view name, std::string_view ext, std::string_view subfolder) {
    if (name.empty() || name.find('/') != std::string_view::npos || ext.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    fs::path path = resourcesFolder();
    if (!subfolder.empty()) path /= fs::path(subfolder);
    std::string file(name);
    if (!ext.empty()) file += "." + std::string(ext);
    path /= file;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    return path;
}

}  // namespace Bundle
