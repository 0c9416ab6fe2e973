/*
 * Runs a `simmac serve` child process for one test and drives `simmac ctl` against it. The
 * constructor saves and then replaces SIMMAC_ROOT, forks the server with its output silenced, and
 * polls the event socket every 10 ms. Polling stops when the socket answers, the child exits or
 * ten seconds pass. The destructor sends SIGTERM, reaps the child and restores SIMMAC_ROOT.
 * spinUntil pumps the Qt event loop while a test waits on a condition.
 */
#include "SimulatedMac.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/power/EventStream.h"

namespace {

pid_t spawn(const std::vector<std::string>& args, bool quiet) {
    std::vector<char*> argv;
    // argv points into the strings of args, which stay alive until execv replaces the child.
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (quiet) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        // Status 127 means execv failed; _exit leaves the child without running the parent's
        // atexit handlers or flushing its buffers.
        _exit(127);
    }
    return pid;
}

}  // namespace

std::string SimulatedMac::program() { return std::string(MORVANE_BUILD_DIR) + "/simmac/simmac"; }

SimulatedMac::SimulatedMac(const std::string& machine) {
    if (const char* previous = std::getenv("SIMMAC_ROOT")) {
        hadRoot_ = true;
        previousRoot_ = previous;
    }
    const auto root = root_.path().toStdString();
    setenv("SIMMAC_ROOT", root.c_str(), 1);
    pid_ = spawn({program(), "serve", "--root", root, "--machine", machine}, true);
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    while (!deadline.hasExpired()) {
        if (events::EventStream::connect()) {
            running_ = true;
            break;
        }
        int status = 0;
        // A child that already exited is reaped here, and pid_ = -1 stops the destructor from
        // signalling it.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // waiting for the process to come up
    }
}

SimulatedMac::~SimulatedMac() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (hadRoot_) setenv("SIMMAC_ROOT", previousRoot_.c_str(), 1);
    else unsetenv("SIMMAC_ROOT");
}

int SimulatedMac::ctl(const std::vector<std::string>& command) const {
    std::vector<std::string> args{program(), "ctl", "--root", root_.path().toStdString()};
    args.insert(args.end(), command.begin(), command.end());
    const pid_t pid = spawn(args, true);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // -1 when ctl was ended by a signal rather than by exiting.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const QDeadlineTimer timer(deadline);
    while (!done()) {
        if (timer.hasExpired()) return false;
        // Each round waits at most 50 ms for events, so done is checked again at least that often.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}
