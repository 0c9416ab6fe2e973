#pragma once
// Real simmac processes for end-to-end tests: a serving machine on a private
// root that is stopped (and, if need be, killed) when the guard goes, and
// one-shot `simmac ctl` runs with their output.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef SIMMAC_PROGRAM
#error "SIMMAC_PROGRAM names the simmac executable"
#endif

namespace simmac::test {

using namespace std::chrono_literals;

// Starts program with args; stdout and stderr go to the given files (or are inherited).
inline pid_t spawn(const std::vector<std::string>& args, const std::string& out = "", const std::string& err = "",
                   std::optional<uid_t> asUser = std::nullopt) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Even a test that dies without unwinding takes its children with it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(125);
        if (!out.empty()) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
        }
        if (!err.empty()) {
            const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 2);
        }
        if (asUser && (::setgid(*asUser) != 0 || ::setuid(*asUser) != 0)) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for the child for at most limit; its exit status, or none when it still runs.
inline std::optional<int> waitExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        // Polling a child's exit: there is no descriptor to wait on.
        std::this_thread::sleep_for(10ms);
    }
}

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A private machine root, readable by every user so that unprivileged
// children reach the sockets; removed at the end.
class TempRoot {
public:
    TempRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "simmac-e2e-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        ::chmod(path_.c_str(), 0755);
    }
    ~TempRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class SimmacServe {
public:
    SimmacServe(const std::filesystem::path& root, const std::vector<std::string>& options,
                const std::string& logName = "serve.log")
        : root_(root), logName_(logName) {
        std::vector<std::string> args{SIMMAC_PROGRAM, "serve", "--root", root.string()};
        args.insert(args.end(), options.begin(), options.end());
        pid_ = spawn(args, (root / "serve.out").string(), (root / logName_).string());
    }
    ~SimmacServe() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (!waitExit(pid_, 5s)) {
            ::kill(pid_, SIGKILL);
            waitExit(pid_, 5s);
        }
    }
    SimmacServe(const SimmacServe&) = delete;
    SimmacServe& operator=(const SimmacServe&) = delete;

    // Waits until the machine file says every socket answers; false when the
    // process ended or did not get there in time.
    bool ready(std::chrono::milliseconds limit = 10s) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        const auto file = root_ / "var/run/simmac/machine.json";
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::exists(file)) return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) return false;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Sends SIGTERM and gives the exit status once it ended.
    std::optional<int> terminate(std::chrono::milliseconds limit = 5s) {
        ::kill(pid_, SIGTERM);
        const auto status = waitExit(pid_, limit);
        if (status) pid_ = 0;
        return status;
    }

    // Waits for the process to end by itself; its exit status, or none when it still runs.
    std::optional<int> exited(std::chrono::milliseconds limit) {
        const auto status = waitExit(pid_, limit);
        if (status) pid_ = 0;
        return status;
    }

    std::string log() const { return fileText(root_ / logName_); }

private:
    std::filesystem::path root_;
    std::string logName_;
    pid_t pid_ = 0;
};

struct CtlResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `simmac ctl --root ROOT args...` to its end.
inline CtlResult ctl(const std::filesystem::path& root, const std::vector<std::string>& command,
                     std::optional<uid_t> asUser = std::nullopt) {
    std::vector<std::string> args{SIMMAC_PROGRAM, "ctl", "--root", root.string(), "--timeout", "20"};
    args.insert(args.end(), command.begin(), command.end());
    static int runs = 0;
    const auto out = root / ("ctl-" + std::to_string(++runs) + ".out");
    const auto err = root / ("ctl-" + std::to_string(runs) + ".err");
    const pid_t pid = spawn(args, out.string(), err.string(), asUser);
    CtlResult result;
    const auto status = waitExit(pid, 30s);
    if (!status) {
        ::kill(pid, SIGKILL);
        waitExit(pid, 5s);
    }
    result.status = status.value_or(-1);
    result.out = fileText(out);
    result.err = fileText(err);
    return result;
}

}  // namespace simmac::test
