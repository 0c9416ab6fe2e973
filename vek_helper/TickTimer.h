#pragma once
// A repeating timer on the main queue: first after one interval, then every
// interval, each firing scheduled from the last one's due time so the ticks do not drift.

#include <asio/steady_timer.hpp>
#include <chrono>
#include <functional>

#include "vek_helper/MainQueue.h"

namespace vek {

class TickTimer {
public:
    TickTimer(MainQueue& mainQueue, std::chrono::steady_clock::duration interval, std::function<void()> handler);
    void start();

private:
    void schedule();

    asio::steady_timer timer_;
    std::chrono::steady_clock::duration interval_;
    std::function<void()> handler_;
};

}  // namespace vek
