#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <variant>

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

// Holds SIGXFSZ back from this thread while it writes, so that a write past
// the file-size limit fails with EFBIG instead of ending the process, and
// takes back the signal such a write left pending before letting it through.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGXFSZ);
        blocked_ = ::pthread_sigmask(SIG_BLOCK, &held, &previous_) == 0;
        sigset_t pending;
        wasPending_ = blocked_ && ::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
    }
    ~FileSizeSignalHeld() {
        if (!blocked_) return;
        sigset_t pending;
        if (!wasPending_ && ::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1) {
            sigset_t only;
            sigemptyset(&only);
            sigaddset(&only, SIGXFSZ);
            const struct timespec none {};
            const int savedErrno = errno;
            ::sigtimedwait(&only, nullptr, &none);
            errno = savedErrno;
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t previous_{};
    bool blocked_ = false;
    bool wasPending_ = false;
};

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
    {
        const FileSizeSignalHeld held;
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                if (written == 0) errno = EIO;
                return fail("Cannot write", temporary->path);
            }
            done += static_cast<std::size_t>(written);
        }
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

namespace {

// Where the links from file end: that path and what lstat says of it, or a
// failure. found is false when nothing is there.
struct LinkEnd {
    fs::path target;
    struct stat status {};
    bool found = false;
    int links = 0;
    bool linksOurs = true;  // every link on the way belongs to the effective user
};

std::variant<LinkEnd, std::string> follow(const fs::path& file) {
    LinkEnd end;
    end.target = file;
    for (;; ++end.links) {
        if (::lstat(end.target.c_str(), &end.status) != 0) {
            // Nothing there, also where a folder on the way is missing or a file.
            if (errno != ENOENT && errno != ENOTDIR) return failure("Cannot look at", end.target);
            return end;
        }
        if (!S_ISLNK(end.status.st_mode)) {
            end.found = true;
            return end;
        }
        if (end.status.st_uid != ::geteuid()) end.linksOurs = false;
        if (end.links == maxLinks) {
            errno = ELOOP;
            return failure("Cannot follow", file);
        }
        std::error_code error;
        const fs::path next = fs::read_symlink(end.target, error);
        if (error) return "Cannot follow " + end.target.string() + ": " + error.message();
        end.target = next.is_absolute() ? next : end.target.parent_path() / next;
    }
}

std::optional<std::string> refusal(const LinkEnd& end) {
    if (end.links == 0) return std::nullopt;
    // Another user's link could lead a root process anywhere, even to a file of root's.
    if (!end.linksOurs) return "is a link of another user";
    if (!end.found) {
        // The file is made where the link says: only in a folder of the user's.
        struct stat folder {};
        if (::stat(end.target.parent_path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
            folder.st_uid != ::geteuid()) {
            return "is a link to nothing in a folder of another user";
        }
        return std::nullopt;
    }
    if (!S_ISREG(end.status.st_mode)) return "is a link to something that is not a regular file";
    if (end.status.st_uid != ::geteuid()) return "is a link to a file of another user";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> linkRefusal(const fs::path& file) {
    auto followed = follow(file);
    if (auto* failed = std::get_if<std::string>(&followed)) return *failed;
    return refusal(std::get<LinkEnd>(followed));
}

std::optional<std::string> updateAtomically(const fs::path& file, std::string_view bytes, Flush flush) {
    auto followed = follow(file);
    if (auto* failed = std::get_if<std::string>(&followed)) return *failed;
    const auto& end = std::get<LinkEnd>(followed);
    if (auto refused = refusal(end)) return "Will not write " + file.string() + ": it " + *refused;
    if (!end.found) return replace(end.target, bytes, std::nullopt, flush);
    return replace(end.target, bytes, end.status.st_mode & 07777, flush);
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
