/*
 * Runs a child program and collects both of its output streams. runChild makes two close-on-exec
 * pipes and spawns the program with standard input from /dev/null, the pipes' write ends as
 * standard output and standard error, and every higher descriptor closed. It then drops its own
 * write ends, drains both pipes and reaps the child. Failures before the child runs, or of
 * waitpid, go to startFailure; otherwise status or signal tells how the child ended.
 */
#include "platform/admin/RunChild.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/FileDescriptor.h"

extern char** environ;

namespace admin {

namespace {

// Both ends close on exec; the child gets its copy of the write end through dup2.
struct Pipe {
    posix::FileDescriptor read;
    posix::FileDescriptor write;
    bool open() {
        int ends[2];
        // O_CLOEXEC is set atomically at creation, so a program spawned meanwhile by another
        // thread cannot inherit these ends.
        if (::pipe2(ends, O_CLOEXEC) != 0) return false;
        read.reset(ends[0]);
        write.reset(ends[1]);
        return true;
    }
};

// Reads both pipes until each reaches its end, so that neither can fill up.
void drain(int outputFd, std::string& output, int errorFd, std::string& error) {
    pollfd fds[2] = {{outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}};
    std::string* sinks[2] = {&output, &error};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        // Waits without a timeout; a poll error other than EINTR stops draining and keeps what was
        // read so far.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

ChildOutcome runChild(const std::vector<std::string>& arguments) {
    ChildOutcome outcome;
    Pipe output, error;
    // An empty argument list would give no program path for argv[0], so it fails before any pipe
    // is used.
    if (arguments.empty() || !output.open() || !error.open()) {
        outcome.startFailure = "cannot create the pipes of a child process";
        return outcome;
    }

    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error.write.get(), STDERR_FILENO);
    // File actions run in order, so this close comes after the dup2 calls and removes the pipes'
    // original descriptors and every other inherited one from the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = -1;
    // posix_spawn takes argv[0] as a path without searching PATH, and it returns an error number
    // instead of setting errno.
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        outcome.startFailure = "cannot run " + arguments[0] + ": " + std::strerror(spawned);
        return outcome;
    }
    // Only the child holds the write ends now, so the reads end when it does.
    output.write.reset();
    error.write.reset();

    drain(output.read.get(), outcome.output, error.read.get(), outcome.error);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            outcome.startFailure = "cannot wait for " + arguments[0] + ": " + std::strerror(errno);
            return outcome;
        }
    }
    // Without WUNTRACED, waitpid reports only termination, so exactly one of status and signal is
    // set here.
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}

}  // namespace admin
