#pragma once
// Shared pieces of the transport tests: a private machine root, an event loop
// on its own thread, waiting for a condition with a safety deadline, and
// running a program.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio.hpp>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace xpctest {

// A private folder that plays the machine's root; removed at the end.
struct TempRoot {
    std::filesystem::path path;
    TempRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "xpc-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// An io_context running on one thread, as the helper's main queue does.
struct EventLoop {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::thread thread{[this] { io.run(); }};
    // Stops the loop; nothing runs on it afterwards. Tests stop it before the
    // state its handlers touch goes away.
    void stop() {
        if (!thread.joinable()) return;
        work.reset();
        io.stop();
        thread.join();
    }
    ~EventLoop() { stop(); }
    asio::any_io_executor executor() { return io.get_executor(); }
    // Runs f on the loop and waits for it.
    template <typename F>
    void run(F f) {
        std::promise<void> done;
        asio::post(io, [&] {
            f();
            done.set_value();
        });
        done.get_future().wait();
    }
};

// Shared state that a test waits on. Waiting is bounded only as a guard against
// a hang; tests never rely on time passing.
class Monitor {
public:
    template <typename F>
    void update(F f) {
        {
            std::lock_guard lock(mutex_);
            f();
        }
        changed_.notify_all();
    }
    // Waits until the predicate holds; false when it did not within the guard.
    template <typename P>
    bool waitFor(P predicate) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), predicate);
    }
    std::mutex& mutex() { return mutex_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

struct ProgramResult {
    int status = -1;
    std::string output;
};

// Runs a program with arguments and collects its standard output and exit status.
inline ProgramResult runProgram(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ProgramResult result;
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return result;
    }
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(count));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace xpctest
