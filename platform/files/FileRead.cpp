#include "platform/files/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/posix/FileDescriptor.h"

namespace files {

namespace {

FileRead refused(FileRead::Problem problem, std::string why) {
    FileRead read;
    read.problem = problem;
    read.why = std::move(why);
    return read;
}

FileRead tooLarge(std::size_t maxBytes) {
    return refused(FileRead::Problem::tooLarge, "is larger than " + std::to_string(maxBytes) + " bytes");
}

FileRead unreadable() {
    return refused(FileRead::Problem::unreadable, std::string("cannot be read: ") + std::strerror(errno));
}

// Why a file of this kind and size is not read; none when it is.
std::optional<FileRead> refusal(const struct stat& status, std::size_t maxBytes) {
    if (S_ISDIR(status.st_mode)) return refused(FileRead::Problem::directory, "is a directory");
    if (!S_ISREG(status.st_mode)) return refused(FileRead::Problem::special, "is not a regular file");
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) return tooLarge(maxBytes);
    return std::nullopt;
}

}  // namespace

FileRead readRegular(const std::filesystem::path& file, std::size_t maxBytes) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return refused(FileRead::Problem::missing, "is missing");
        return unreadable();
    }
    // Looked at before it is opened, so that no device is opened at all; the
    // open does not wait either, should another kind of file take its place.
    if (auto refuse = refusal(status, maxBytes)) return std::move(*refuse);
    posix::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return errno == ENOENT ? refused(FileRead::Problem::missing, "is missing") : unreadable();
    if (::fstat(fd.get(), &status) != 0) return unreadable();
    if (auto refuse = refusal(status, maxBytes)) return std::move(*refuse);

    FileRead read;
    read.bytes.reserve(static_cast<std::size_t>(status.st_size));
    // Read to the end, which may lie past the size looked at: the file may grow meanwhile.
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(fd.get(), chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return unreadable();
        if (count == 0) break;
        if (read.bytes.size() + static_cast<std::size_t>(count) > maxBytes) return tooLarge(maxBytes);
        read.bytes.append(chunk, static_cast<std::size_t>(count));
    }
    return read;
}

}  // namespace files
