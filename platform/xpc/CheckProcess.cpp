/*
 * Runs a piece of work in a forked child under file-identity, CPU, memory, core, file-size and
 * descriptor limits, and delivers its string result asynchronously on an asio executor. The child
 * writes the work's result followed by posix::childFinished into a pipe and exits. In the parent,
 * Run reads the pipe to its end, waits for the child through a pidfd or, without one, by polling
 * waitpid every 20 ms, and arms a deadline. done is called once: with the result when the pipe
 * ended, the child exited 0 and the closing mark is present, otherwise with none.
 */
#include "platform/xpc/CheckProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <cerrno>
#include <fstream>
#include <memory>

#include "platform/posix/ChildCall.h"
#include "platform/posix/FileDescriptor.h"

namespace xpc {

namespace {

// Closes every descriptor from 3 up but the ones kept; standard input, output
// and error read and write nothing.
void keepOnly(std::vector<int> keep) {
    // Opened first so that descriptors 0 to 2 can be pointed at /dev/null; if open itself returned
    // 0, 1 or 2, that descriptor is now one of the duplicates and needs no keeping.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) ::_exit(1);
    for (int fd = 0; fd < 3; ++fd)
        if (::dup2(null, fd) < 0) ::_exit(1);
    // -1 sorts first and is skipped by the loop, so a low null adds nothing to the kept set.
    keep.push_back(null <= 2 ? -1 : null);
    std::sort(keep.begin(), keep.end());
    // Closes each gap between kept descriptors. Example: keep {5, 9} closes 3 to 4, then 6 to 8,
    // then 10 upward.
    unsigned int from = 3;
    for (const int fd : keep) {
        if (fd < static_cast<int>(from)) continue;
        if (static_cast<unsigned int>(fd) > from) ::syscall(SYS_close_range, from, fd - 1, 0);
        from = static_cast<unsigned int>(fd) + 1;
    }
    ::syscall(SYS_close_range, from, ~0U, 0);
    if (null > 2) ::close(null);
}

std::size_t addressSpaceNow() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    // The first statm field is the total program size in pages, turned here into bytes.
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

void limit(int resource, rlim_t soft, rlim_t hard) {
    const struct rlimit value { soft, hard };
    if (::setrlimit(resource, &value) != 0) ::_exit(1);
}

// Everything the child does before the work; any failure ends it.
void confine(const ChildLimits& limits, const std::vector<int>& keep) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    keepOnly(keep);
    if (limits.fileGroup) {
        const gid_t group = *limits.fileGroup;
        if (::setgroups(1, &group) != 0) ::_exit(1);
        ::setfsgid(group);
        // setfsgid returns the previous value whether or not it succeeded, so a second call with
        // -1, which changes nothing, reads back the current value to confirm the change.
        if (static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) != group) ::_exit(1);
    }
    if (limits.fileUser) {
        const uid_t user = *limits.fileUser;
        ::setfsuid(user);
        // The same read-back check for the file-system user.
        if (static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) != user) ::_exit(1);
    }
    // The hard CPU limit one second above the soft one lets SIGXCPU arrive at the soft limit
    // before SIGKILL at the hard one.
    const auto cpu = static_cast<rlim_t>(limits.cpu.count());
    limit(RLIMIT_CPU, cpu, cpu + 1);
    // The allowance is added to what the child already maps after fork, so limits.memory is
    // headroom above the inherited image.
    const rlim_t memory = addressSpaceNow() + limits.memory;
    limit(RLIMIT_AS, memory, memory);
    limit(RLIMIT_CORE, 0, 0);
    // A file-size limit of 0 stops the child from growing any regular file; writes to the pipe are
    // not affected.
    limit(RLIMIT_FSIZE, 0, 0);
    limit(RLIMIT_NOFILE, 64, 64);
}

struct Run : std::enable_shared_from_this<Run> {
    Run(const asio::any_io_executor& executor, pid_t started, int reading, int process, std::size_t answerLimit,
        std::function<void(std::optional<std::string>)> report)
        : pipe(executor, reading),
          pidfd(executor),
          deadline(executor),
          reap(executor),
          child(started),
          largest(answerLimit),
          done(std::move(report)) {
        // A negative descriptor means pidfd_open failed; pidfd stays closed and waitForExit polls
        // instead.
        if (process >= 0) pidfd.assign(process);
    }

    asio::posix::stream_descriptor pipe;
    asio::posix::stream_descriptor pidfd;
    asio::steady_timer deadline;
    asio::steady_timer reap;  // without a process descriptor: looks again a little later
    pid_t child;
    std::size_t largest;
    std::function<void(std::optional<std::string>)> done;
    std::array<char, 4096> buffer{};
    std::string answer;
    bool readToEnd = false;
    bool reaped = false;
    bool exitedWell = false;

    void start(std::chrono::steady_clock::duration limit) {
        deadline.expires_after(limit);
        // Each handler holds a shared pointer, so Run lives until its last pending operation
        // completes.
        deadline.async_wait([self = shared_from_this()](const asio::error_code& error) {
            if (!error) self->fail();
        });
        read();
        waitForExit();
    }

    void read() {
        pipe.async_read_some(asio::buffer(buffer),
                             [self = shared_from_this()](const asio::error_code& error, std::size_t count) {
                                 // After fail or finish, done is empty and a late read does
                                 // nothing more.
                                 if (!self->done) return;
                                 // End of file, or any read error, counts as the pipe having been
                                 // read to its end.
                                 if (error) {
                                     self->readToEnd = true;
                                     self->finish();
                                     return;
                                 }
                                 self->answer.append(self->buffer.data(), count);
                                 // One byte over the limit is allowed for the closing mark: with
                                 // largest 100, 101 bytes pass and 102 fail.
                                 if (self->answer.size() > self->largest + 1) {
                                     self->fail();
                                     return;
                                 }
                                 self->read();
                             });
    }

    void waitForExit() {
        auto self = shared_from_this();
        if (pidfd.is_open()) {
            pidfd.async_wait(asio::posix::stream_descriptor::wait_read,
                             [self](const asio::error_code&) { self->collect(); });
            return;
        }
        reap.expires_after(std::chrono::milliseconds(20));
        reap.async_wait([self](const asio::error_code& error) {
            if (error) return;
            // collect arms the wait again only when a pidfd is open, so the polling path arms it
            // here.
            if (!self->collect()) self->waitForExit();
        });
    }

    // Reaps the child once it ended; true then.
    bool collect() {
        if (reaped) return true;
        int status = 0;
        pid_t got;
        do {
            got = ::waitpid(child, &status, WNOHANG);
        } while (got < 0 && errno == EINTR);
        // Not ended yet: with a pidfd the wait is armed again; without one the caller keeps
        // polling.
        if (got == 0) {
            if (pidfd.is_open()) waitForExit();
            return false;
        }
        reaped = true;
        // Reaped by someone else (SIGCHLD ignored): the closing mark alone tells.
        exitedWell = got < 0 ? errno == ECHILD : WIFEXITED(status) && WEXITSTATUS(status) == 0;
        asio::error_code ignored;
        pidfd.close(ignored);
        reap.cancel();
        finish();
        return true;
    }

    void finish() {
        // Reports only once the pipe reached its end and the child was reaped, in whichever order
        // the two happen.
        if (!done || !readToEnd || !reaped) return;
        deadline.cancel();
        auto report = std::move(done);
        done = nullptr;
        // Without the closing mark at the end, the child did not finish writing the work's result.
        if (!exitedWell || answer.empty() || answer.back() != posix::childFinished) {
            report(std::nullopt);
            return;
        }
        answer.pop_back();
        report(std::move(answer));
    }

    // Past the deadline or a limit: killed, answered none at once, reaped when it ends.
    void fail() {
        if (!done) return;
        // The pending exit wait still reaps the killed child later; collect then calls finish,
        // which returns because done is empty.
        if (!reaped) ::kill(child, SIGKILL);
        auto report = std::move(done);
        done = nullptr;
        asio::error_code ignored;
        // Closing the pipe ends the pending read, whose handler then finds done empty.
        pipe.close(ignored);
        report(std::nullopt);
    }
};

}  // namespace

void runInChild(const asio::any_io_executor& executor, const ChildLimits& limits, std::vector<int> keep,
                std::function<std::string()> work, std::function<void(std::optional<std::string>)> done) {
    // Posting keeps done from running inside runInChild, so failures are reported asynchronously
    // just like results.
    auto none = [&] { asio::post(executor, [done = std::move(done)] { done(std::nullopt); }); };
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return none();
    posix::FileDescriptor reading(ends[0]);
    posix::FileDescriptor writing(ends[1]);

    const pid_t child = ::fork();
    if (child < 0) return none();
    if (child == 0) {
        // Nothing may leave this block: an exception unwinding out of here
        // would carry on the parent's own work in the child. No exit handlers
        // and no destructors run either; they belong to the parent.
        try {
            // The write end must survive keepOnly, which closes every other descriptor from 3 up.
            keep.push_back(writing.get());
            confine(limits, keep);
            // The closing mark goes after the work's result, so the parent can tell that the work
            // returned and all of its result was written.
            posix::writeAllOrExit(writing.get(), work() + posix::childFinished);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    // The parent closes its own write end so that its read sees end of file once the child's copy
    // closes.
    writing.reset();
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (process >= 0) ::fcntl(process, F_SETFD, FD_CLOEXEC);
    // The read end is released to Run's stream descriptor, which owns it from here on.
    auto run = std::make_shared<Run>(executor, child, reading.release(), process, limits.answer, std::move(done));
    run->start(limits.deadline);
}

}  // namespace xpc
