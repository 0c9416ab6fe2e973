/*
 * Finds or makes a folder that only the current user may reach. It prefers the runtime folder
 * named by XDG_RUNTIME_DIR and falls back to a fresh mkdtemp folder under Qt's temporary path.
 */
#include "MorvaneFanControl/core/update/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cstdlib>
#include <string>

namespace morvane::PrivateFolder {

bool isPrivate(const std::filesystem::path& folder) {
    struct stat info {};
    // lstat does not follow links, so a symlink fails the directory test. The 077 mask requires
    // that group and others have no permission bits.
    if (folder.empty() || ::lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

std::optional<std::filesystem::path> runtime() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::filesystem::path folder(runtime);
        if (folder.is_absolute() && isPrivate(folder)) return folder;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> make() {
    if (auto folder = runtime()) return folder;
    std::string pattern = (std::filesystem::path(QDir::tempPath().toStdString()) / "vek-update-XXXXXX").string();
    // mkdtemp fills in the X's in place and creates the folder with mode 0700. A null return means
    // nothing was made.
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return std::filesystem::path(pattern);
}

}  // namespace morvane::PrivateFolder
