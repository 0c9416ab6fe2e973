#include "vek_helper/TickTimer.h"

#include <utility>

namespace vek {

TickTimer::TickTimer(MainQueue& mainQueue, std::chrono::steady_clock::duration interval, std::function<void()> handler)
    : timer_(mainQueue), interval_(interval), handler_(std::move(handler)) {}

void TickTimer::start() {
    timer_.expires_after(interval_);
    schedule();
}

void TickTimer::schedule() {
    timer_.async_wait([this](const std::error_code& error) {
        if (error) return;  // cancelled: the daemon is stopping
        // After a stall the next tick follows one interval from now, not a burst.
        const auto next = timer_.expiry() + interval_;
        const auto now = std::chrono::steady_clock::now();
        timer_.expires_at(next > now ? next : now + interval_);
        schedule();
        handler_();
    });
}

}  // namespace vek
