#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace files {

namespace {

std::string failure(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

std::optional<std::string> writeAtomically(const std::filesystem::path& file, std::string_view bytes,
                                           std::filesystem::perms mode) {
    std::string temporary = file.string() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return failure("Cannot create a file beside", file);
    const auto fail = [&](const std::string& what) {
        std::string message = failure(what, temporary);
        ::close(fd);
        ::unlink(temporary.c_str());
        return message;
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return fail("Cannot write");
        done += static_cast<std::size_t>(written);
    }
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return fail("Cannot set the mode of");
    if (::fsync(fd) != 0) return fail("Cannot flush");
    if (::close(fd) != 0) {
        std::string message = failure("Cannot close", temporary);
        ::unlink(temporary.c_str());
        return message;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        std::string message = failure("Cannot replace", file);
        ::unlink(temporary.c_str());
        return message;
    }
    return std::nullopt;
}

}  // namespace files
