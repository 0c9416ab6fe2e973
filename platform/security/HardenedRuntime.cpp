#include "platform/security/HardenedRuntime.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>
#include <string_view>

#include "platform/security/StaticCode.h"

namespace security {

namespace {

// A whole file of the process's folder (such as "maps") and its owner; none
// when it cannot be read.
std::optional<std::string> readProcessFile(const posix::FileDescriptor& process, const char* name,
                                           uid_t* owner = nullptr) {
    const posix::FileDescriptor file(::openat(process.get(), name, O_RDONLY | O_CLOEXEC));
    if (!file) return std::nullopt;
    if (owner) {
        struct stat status {};
        if (::fstat(file.get(), &status) != 0) return std::nullopt;
        *owner = status.st_uid;
    }
    std::string text;
    char chunk[8192];
    for (;;) {
        const ssize_t count = ::read(file.get(), chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) return text;
        text.append(chunk, static_cast<std::size_t>(count));
    }
}

bool ownedByRootOnly(const struct stat& status) {
    return status.st_uid == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Whether a mapped file lies in a system folder, as far up as the root.
class SystemFolders {
public:
    bool holds(const std::filesystem::path& file) {
        struct stat status {};
        if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || !ownedByRootOnly(status)) return false;
        return folderSafe(file.parent_path());
    }

private:
    bool folderSafe(const std::filesystem::path& folder) {
        if (const auto known = folders_.find(folder); known != folders_.end()) return known->second;
        struct stat status {};
        bool safe = ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && ownedByRootOnly(status);
        if (safe && folder.has_relative_path()) safe = folderSafe(folder.parent_path());
        folders_[folder] = safe;
        return safe;
    }

    std::map<std::filesystem::path, bool> folders_;
};

bool partOfCode(const std::string& file, const SecStaticCode& code) {
    if (code.kind == SecStaticCode::Kind::file) return file == code.path.string();
    const std::string bundle = code.path.string() + "/";
    return file.starts_with(bundle);
}

// The file of one line of "maps" when the mapping is executable; empty for
// other mappings and for those without a file (the kernel's, anonymous memory).
std::string executableFile(std::string_view line) {
    // address perms offset device inode [path]
    std::size_t at = 0;
    std::string_view fields[5];
    for (auto& field : fields) {
        while (at < line.size() && line[at] == ' ') ++at;
        const std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos) return {};
        field = line.substr(at, end - at);
        at = end;
    }
    if (fields[1].size() < 3 || fields[1][2] != 'x') return {};
    while (at < line.size() && line[at] == ' ') ++at;
    const std::string_view path = line.substr(at);
    if (!path.starts_with('/')) return {};
    return std::string(path);
}

// Whether the process shares this one's namespace of the kind ("mnt", "user"):
// a process in a namespace of its own may see other files at the paths its
// maps name (a folder mounted over inside its bundle) than this process does.
bool sameNamespace(const posix::FileDescriptor& process, const std::string& kind) {
    struct stat theirs {};
    struct stat ours {};
    const std::string link = "ns/" + kind;
    if (::fstatat(process.get(), link.c_str(), &theirs, 0) != 0) return false;
    if (::stat(("/proc/self/" + link).c_str(), &ours) != 0) return false;
    return theirs.st_dev == ours.st_dev && theirs.st_ino == ours.st_ino;
}

}  // namespace

std::optional<std::string> enableHardenedRuntime() {
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return std::string("cannot make the process non-dumpable: ") + std::strerror(errno);
    return std::nullopt;
}

std::optional<std::string> runtimeViolation(const posix::FileDescriptor& process, const SecStaticCode& code) {
    if (!process) return "the process cannot be read";
    for (const char* kind : {"mnt", "user"})
        if (!sameNamespace(process, kind)) return std::string("the process runs in another ") + kind + " namespace";
    // The files of a non-dumpable process belong to root (the folder itself may
    // keep the owner it had when it was first looked at).
    uid_t owner = 0;
    const auto maps = readProcessFile(process, "maps", &owner);
    if (!maps) return "the process cannot be read";
    if (owner != 0) return "the process can be traced (it is dumpable)";

    const auto status = readProcessFile(process, "status");
    if (!status) return "the process cannot be read";
    const auto tracer = status->find("\nTracerPid:");
    if (tracer == std::string::npos) return "the process cannot be read";
    std::istringstream tracerLine(status->substr(tracer + std::strlen("\nTracerPid:")));
    long tracerPid = -1;
    if (!(tracerLine >> tracerPid) || tracerPid != 0) return "the process is traced";

    SystemFolders system;
    std::string_view rest = *maps;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string file = executableFile(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (file.empty()) continue;
        if (!file.ends_with(" (deleted)") && (partOfCode(file, code) || system.holds(file))) continue;
        // A file deleted or replaced since it was mapped reads "<path> (deleted)"
        // and, at that path, is no longer there: refused like any other.
        return "the process runs code from outside its signature: " + file;
    }
    return std::nullopt;
}

}  // namespace security
