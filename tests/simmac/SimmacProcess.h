#pragma once
// Real simmac processes for tests and benchmarks: a serving machine on a
// private root that is stopped (and, if need be, killed) when the guard goes,
// and one-shot `simmac ctl` runs with their output. The processes are the
// shared test support's child processes. This is the one way the C++ tests and
// benchmarks start `simmac serve` (scripts/lib/simmac.sh is the scripts'); the
// machine is ready once `serve` wrote its machine file, which it does when
// every socket answers.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/iokit/MachineSockets.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/ProgramForAnyUser.h"
#include "tests/support/Programs.h"
#include "tests/support/TemporaryFolder.h"

namespace simmac::test {

using namespace std::chrono_literals;

// Waits for a child for at most limit; its exit status (128 + signal when
// killed), or none when it still runs.
using testsupport::waitForExit;

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A private machine root, readable by every user so that unprivileged
// children reach the sockets; removed at the end.
class TempRoot : public testsupport::TemporaryFolder {
public:
    TempRoot() : TemporaryFolder("simmac-e2e", std::filesystem::perms(0755)) {}
};

class SimmacServe {
public:
    SimmacServe(const std::filesystem::path& root, const std::vector<std::string>& options,
                const std::string& logName = "serve.log")
        : root_(root), logName_(logName) {
        std::vector<std::string> args{"serve", "--root", root.string()};
        args.insert(args.end(), options.begin(), options.end());
        testsupport::ChildProcess::Options how;
        how.standardOutput = root / "serve.out";
        how.standardError = root / logName_;
        process_.emplace(testsupport::programs::simmac, args, how);
    }
    SimmacServe(const SimmacServe&) = delete;
    SimmacServe& operator=(const SimmacServe&) = delete;

    // Waits until the machine file says every socket answers; false when the
    // process ended or did not get there in time (whyNotReady() then says which).
    bool ready(std::chrono::milliseconds limit = 30s) const {
        const auto file = iokit::wire::machineFilePath(root_);
        bool ended = false;
        const bool there = testsupport::eventually(
            [&] { return std::filesystem::exists(file) || (ended = !process_->running()); }, limit);
        if (there && !ended) return true;
        whyNotReady_ = (ended ? "simmac serve ended before it was ready"
                              : "simmac serve was not ready within " + std::to_string(limit.count()) + " ms (no " +
                                    file.string() + ")") +
                       "; its log:\n" + log();
        return false;
    }
    const std::string& whyNotReady() const { return whyNotReady_; }
    pid_t pid() const { return process_->pid(); }

    // Sends SIGTERM and gives the exit status once it ended.
    std::optional<int> terminate(std::chrono::milliseconds limit = 5s) {
        process_->signal(SIGTERM);
        return process_->wait(limit);
    }

    // Waits for the process to end by itself; its exit status, or none when it still runs.
    std::optional<int> exited(std::chrono::milliseconds limit) { return process_->wait(limit); }

    std::string log() const { return fileText(root_ / logName_); }

private:
    std::filesystem::path root_;
    std::string logName_;
    mutable std::string whyNotReady_;
    // Stopped (and, if need be, killed) with the guard.
    mutable std::optional<testsupport::ChildProcess> process_;
};

struct CtlResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `simmac ctl --root ROOT args...` to its end, as asUser when given.
inline CtlResult ctl(const std::filesystem::path& root, const std::vector<std::string>& command,
                     std::optional<uid_t> asUser = std::nullopt) {
    std::vector<std::string> args{"ctl", "--root", root.string(), "--timeout", "20"};
    args.insert(args.end(), command.begin(), command.end());
    static int runs = 0;
    const auto out = root / ("ctl-" + std::to_string(++runs) + ".out");
    const auto err = root / ("ctl-" + std::to_string(runs) + ".err");
    testsupport::ChildProcess::Options how;
    how.user = asUser;
    how.standardOutput = out;
    how.standardError = err;
    CtlResult result;
    {
        // Another user runs a copy that it can reach wherever the build lies.
        std::optional<testsupport::ProgramForAnyUser> copy;
        if (asUser) copy.emplace(testsupport::programs::simmac);
        testsupport::ChildProcess process(copy ? copy->path() : testsupport::programs::simmac, args, how);
        result.status = process.wait(30s).value_or(-1);
    }
    result.out = fileText(out);
    result.err = fileText(err);
    return result;
}

}  // namespace simmac::test
