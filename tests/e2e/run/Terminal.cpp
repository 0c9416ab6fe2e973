/*
 * Runs a program on a pseudo-terminal made by forkpty and lets a test type keys into it, collect
 * what it prints and wait for its end. Output only grows, through read(), which both waitFor and
 * wait call in short polls so the program never blocks on a full terminal. running() reaps the
 * child once with WNOHANG and keeps its exit status in status_; from then on it reports false
 * without calling waitpid again. The destructor types Ctrl-C, waits, then kills the whole process
 * group and closes the master descriptor.
 */
#include "tests/e2e/run/Terminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/ChildProcess.h"
#include "tests/support/TimeLimits.h"

namespace e2e {

Terminal::Terminal(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = testsupport::environmentWith(
        environment, {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"});
    // The pointer arrays are built before the fork, so after it the child does nothing but execve
    // and _exit.
    auto argvPointers = testsupport::pointers(argv);
    auto envpPointers = testsupport::pointers(envp);
    // 40 rows by 160 columns, no pixel size.
    winsize size{40, 160, 0, 0};
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
        ::execve(argvPointers[0], argvPointers.data(), envpPointers.data());
        ::_exit(127);
    }
}

Terminal::~Terminal() {
    if (running()) {
        type("\x03");
        if (!wait(120s)) {
            ::kill(-pid_, SIGKILL);
            wait(10s);
        }
    }
    if (master_ >= 0) ::close(master_);
}

void Terminal::type(const std::string& keys) {
    if (master_ >= 0) [[maybe_unused]]
        const auto written = ::write(master_, keys.data(), keys.size());
}

bool Terminal::read(std::chrono::milliseconds limit) {
    pollfd entry{master_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
    // A timeout (0) or an interrupted poll counts as output still to come (true); any other poll
    // error ends it (false).
    if (ready <= 0) return ready == 0 || errno == EINTR;
    char chunk[4096];
    // One read of up to 4096 bytes; callers loop for more.
    const ssize_t count = ::read(master_, chunk, sizeof chunk);
    // EIO: every process that had the terminal open has ended.
    if (count <= 0) return false;
    output_.append(chunk, static_cast<std::size_t>(count));
    return true;
}

bool Terminal::waitFor(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + testsupport::stretched(limit);
    while (output_.find(text) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Polls at most 200 ms at a time so the deadline is checked often; a failed read only
        // stops the wait once the program has also ended.
        if (!read(std::min(left, std::chrono::milliseconds(200))) && !running()) return false;
    }
    return true;
}

bool Terminal::running() {
    if (status_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
    // A program killed by SIGKILL (9) gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

std::optional<int> Terminal::wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + testsupport::stretched(limit);
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        // Reading on keeps the program from blocking on a full terminal; an
        // exit has no descriptor to wait on, so the read's time is short.
        if (!read(std::chrono::milliseconds(50))) ::usleep(10000);
    }
    // What it wrote last and is still in the terminal.
    for (pollfd entry{master_, POLLIN, 0}; ::poll(&entry, 1, 0) > 0 && read(0ms);) {
    }
    return status_;
}

}  // namespace e2e
