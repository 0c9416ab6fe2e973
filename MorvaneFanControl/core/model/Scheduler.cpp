/*
 * Backs the main-thread scheduler with one single-shot Qt timer per call. after wraps the work in
 * a TimerCall whose QTimer runs it once when the delay passes. Dropping that call destroys the
 * timer, so work that has not run yet never runs.
 */
#include "MorvaneFanControl/core/model/Scheduler.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>

namespace morvane {
namespace {

class TimerCall final : public Scheduler::Call {
public:
    TimerCall(Seconds delay, std::function<void()> work) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [work = std::move(work)] { work(); });
        // duration_cast truncates the delay to whole milliseconds.
        timer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(delay));
    }

private:
    QTimer timer_;
};

class MainThreadScheduler final : public Scheduler {
public:
    std::unique_ptr<Call> after(Seconds delay, std::function<void()> work) override {
        return std::make_unique<TimerCall>(delay, std::move(work));
    }
};

}  // namespace

Scheduler& Scheduler::mainThread() {
    // A function-local static, built on first use and shared by every caller.
    static MainThreadScheduler scheduler;
    return scheduler;
}

}  // namespace morvane
