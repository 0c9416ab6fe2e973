/*
 * Builds the filesystem path of a named service's listening socket and prepares its folder;
 * servicePath() validates the name, and prepareServiceFolder() is given that path and checks the
 * folder that holds it.
 */
#include "platform/xpc/ServiceSocket.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace xpc {

std::filesystem::path servicePath(const std::filesystem::path& machineRoot, std::string_view serviceName) {
    // A name is 1 to 64 ASCII letters, digits, ".", "-" or "_", not starting with "."; so "." and
    // ".." are refused. For example, "smc" gives "<root>/var/run/xpc/smc.sock".
    const bool valid = !serviceName.empty() && serviceName.size() <= 64 && serviceName.front() != '.' &&
                       std::all_of(serviceName.begin(), serviceName.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                  c == '.' || c == '-' || c == '_';
                       });
    if (!valid) throw std::invalid_argument("bad service name: " + std::string(serviceName));
    return machineRoot / "var" / "run" / "xpc" / (std::string(serviceName) + ".sock");
}

void prepareServiceFolder(const std::filesystem::path& socketPath) {
    const auto folder = socketPath.parent_path();
    std::error_code error;
    // Errors creating the ancestors are ignored here; a failure shows up at the mkdir or lstat
    // below.
    std::filesystem::create_directories(folder.parent_path(), error);
    // An existing folder is accepted, so its owner and mode are checked below whoever created it.
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::system_error(errno, std::generic_category(), "cannot create " + folder.string());
    struct stat status {};
    // lstat does not follow a symbolic link, so a link named "xpc" fails the S_ISDIR test.
    if (::lstat(folder.c_str(), &status) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot read " + folder.string());
    if (!S_ISDIR(status.st_mode) || status.st_uid != 0 || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw std::system_error(EPERM, std::generic_category(),
                                folder.string() + " must be a folder owned by root and writable by root only");
}

}  // namespace xpc
