#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/FileDescriptor.h"

namespace files {

namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one path.
constexpr int maxLinks = 40;

std::string failure(const std::string& what, const fs::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// Six letters or digits no other writer is likely to pick.
std::string randomSuffix() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    for (std::size_t got = 0; got < sizeof bytes;) {
        const ssize_t count = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (count > 0) got += static_cast<std::size_t>(count);
    }
    std::string suffix;
    for (const unsigned char byte : bytes) suffix += letters[byte % (sizeof letters - 1)];
    return suffix;
}

struct Temporary {
    posix::FileDescriptor fd;
    std::string path;
};

// A new file beside target under a private name, created with mode (which the
// umask narrows); none with errno set when it cannot be made.
std::optional<Temporary> createBeside(const fs::path& target, mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = target.string() + "." + randomSuffix();
        posix::FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (fd) return Temporary{std::move(fd), std::move(path)};
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// Writes bytes beside file and renames them over it. With a mode the new file
// gets exactly that one; without, the one the umask leaves of rw-rw-rw-.
std::optional<std::string> replace(const fs::path& file, std::string_view bytes, std::optional<mode_t> mode,
                                   Flush flush) {
    auto temporary = createBeside(file, mode ? S_IRUSR | S_IWUSR : 0666);
    if (!temporary) return failure("Cannot create a file beside", file);
    const auto fail = [&](const std::string& what, const fs::path& path) {
        std::string message = failure(what, path);
        ::unlink(temporary->path.c_str());
        return message;
    };
    const int fd = temporary->fd.get();
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return fail("Cannot write", temporary->path);
        done += static_cast<std::size_t>(written);
    }
    if (mode && ::fchmod(fd, *mode) != 0) return fail("Cannot set the mode of", temporary->path);
    if (flush == Flush::now && ::fsync(fd) != 0) return fail("Cannot flush", temporary->path);
    if (::close(temporary->fd.release()) != 0) return fail("Cannot close", temporary->path);
    if (::rename(temporary->path.c_str(), file.c_str()) != 0) return fail("Cannot replace", file);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> writeAtomically(const fs::path& file, std::string_view bytes, fs::perms mode) {
    return replace(file, bytes, static_cast<mode_t>(mode) & 07777, Flush::now);
}

std::optional<std::string> updateAtomically(const fs::path& file, std::string_view bytes, Flush flush) {
    fs::path target = file;
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(target.c_str(), &status) != 0) {
            if (errno != ENOENT) return failure("Cannot look at", target);
            return replace(target, bytes, std::nullopt, flush);
        }
        if (!S_ISLNK(status.st_mode)) return replace(target, bytes, status.st_mode & 07777, flush);
        if (links == maxLinks) {
            errno = ELOOP;
            return failure("Cannot follow", file);
        }
        std::error_code error;
        const fs::path next = fs::read_symlink(target, error);
        if (error) return "Cannot follow " + target.string() + ": " + error.message();
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
}

std::optional<std::string> makeDurable(const fs::path& file) {
    const auto sync = [](const fs::path& path, int flags) -> std::optional<std::string> {
        posix::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags));
        if (!fd) return failure("Cannot open", path);
        if (::fsync(fd.get()) != 0) return failure("Cannot flush", path);
        return std::nullopt;
    };
    std::error_code error;
    const fs::path target = fs::canonical(file, error);
    if (error) return "Cannot find " + file.string() + ": " + error.message();
    if (auto failed = sync(target, 0)) return failed;
    // The rename that put the file in place lives in its folder.
    return sync(target.parent_path(), O_DIRECTORY);
}

}  // namespace files
