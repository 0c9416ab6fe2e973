#pragma once
// The helper started with the clock shim, so that a test moves its clocks
// instead of waiting for time to pass, and a way to know that the helper has
// ticked since.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "tests/e2e/support/HelperWorld.h"
#include "vek_helper/HelperLines.h"

namespace e2e {

inline const std::filesystem::path& clockShift = programs::clockShift;

// Sets how far the helper's clocks are ahead of the real ones, in seconds. The
// file is replaced in one step: the helper never reads half of it.
inline void shiftClocks(const std::filesystem::path& file, double wallSeconds, double monotonicSeconds) {
    const auto next = file.string() + ".next";
    std::ofstream(next) << wallSeconds << ' ' << monotonicSeconds << '\n';
    std::filesystem::rename(next, file);
}

// The helper with the clock shim; its clocks move when the file it gives is written.
inline std::filesystem::path startWithMovableClocks(HelperWorld& world) {
    const auto shift = world.root() / "clock-shift";
    shiftClocks(shift, 0, 0);
    std::filesystem::create_directories(world.helperLog().parent_path());
    // The sanitizer's runtime asks to come first; the shim only passes clock readings on to it.
    world.startHelper(helperProgram, {{{"LD_PRELOAD", clockShift.string()},
                                       {"CLOCK_SHIFT_FILE", shift.string()},
                                       {"ASAN_OPTIONS", "verify_asan_link_order=0"}},
                                      std::nullopt,
                                      world.helperLog(),
                                      false});
    return shift;
}

// The application's status calls, four a second on a client of their own for
// as long as the object lives, as the running application makes them: the
// watchdog stays fed while the test moves the clocks by less than its limit,
// however long the test takes between two moves.
class StatusCalls {
public:
    explicit StatusCalls(Client& client)
        : thread_([this, &client] {
              std::unique_lock lock(mutex_);
              while (!stopping_) {
                  lock.unlock();
                  client.status();
                  lock.lock();
                  stop_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; });
              }
          }) {}
    ~StatusCalls() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stop_.notify_all();
        thread_.join();
    }
    StatusCalls(const StatusCalls&) = delete;
    StatusCalls& operator=(const StatusCalls&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};

inline std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Returns once a tick of the helper has begun after the call: the machine takes
// fan 1 back, and only a tick sets it again (and logs so). Fan 1 must be held.
inline bool ticked(HelperWorld& world) {
    const auto line = vek::HelperLines::reasserted(1);
    const auto before = occurrences(world.log(), line);
    if (world.ctl({"takeback", "1"}).status != 0) return false;
    return eventually([&] { return occurrences(world.log(), line) > before; }, 10s);
}

}  // namespace e2e
