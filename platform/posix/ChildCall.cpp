#include "platform/posix/ChildCall.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/FileDescriptor.h"

namespace posix {

void writeAllOrExit(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) ::_exit(1);
        done += static_cast<std::size_t>(count);
    }
}

std::optional<std::string> callInChild(const std::function<std::string()>& work) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    FileDescriptor reading(ends[0]);
    FileDescriptor writing(ends[1]);

    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        // Nothing may leave this block: an exception unwinding out of here
        // would carry on the parent's own work in the child. No exit handlers
        // and no destructors run either; they belong to the parent.
        try {
            reading.reset();
            writeAllOrExit(writing.get(), work() + childFinished);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    writing.reset();

    // Read to the end before waiting: an answer larger than the pipe holds
    // would otherwise keep the child from ending.
    std::string answer;
    bool whole = true;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(reading.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) whole = false;
        if (count <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    int status = 0;
    bool exited = true;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno == EINTR) continue;
        // A process started with SIGCHLD ignored has its children reaped at
        // once: then the closing mark alone tells that the work returned.
        if (errno != ECHILD) return std::nullopt;
        exited = false;
        break;
    }
    if (exited && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) return std::nullopt;
    if (!whole || answer.empty() || answer.back() != childFinished) return std::nullopt;
    answer.pop_back();
    return answer;
}

}  // namespace posix
