#pragma once
// Shared pieces of the transport tests: a private machine root, an event loop
// on its own thread, waiting for a condition with a safety deadline, and
// running a program (the last two over the shared test support).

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

#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TimeLimits.h"

namespace xpctest {

// A private folder that plays the machine's root; removed at the end.
struct TempRoot : testsupport::TemporaryFolder {
    TempRoot() : TemporaryFolder("xpc-test") {}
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
        return changed_.wait_for(lock, testsupport::stretched(std::chrono::seconds(30)), predicate);
    }
    std::mutex& mutex() { return mutex_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Runs a program with arguments; its exit status and output.
inline testsupport::Result runProgram(const std::vector<std::string>& arguments) {
    return testsupport::run(arguments.front(), std::vector<std::string>(arguments.begin() + 1, arguments.end()));
}

}  // namespace xpctest
