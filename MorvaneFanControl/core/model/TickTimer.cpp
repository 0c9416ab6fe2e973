/*
 * Implements the reading tick as a QTimer that is created, fired and deleted on the serial queue's
 * own thread. The constructor posts the timer's creation to the queue. The destructor sets the
 * shared stop flag at once and posts the deletion after the creation task. The Shared block is
 * held by both posted tasks and by the timeout slot, so it outlives the QueueTimer. Its atomic
 * flag is the one thing that both the owner's thread and the queue's thread touch.
 */
#include "MorvaneFanControl/core/model/TickTimer.h"

#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>

namespace morvane {
namespace {

class QueueTimer final : public TickTimer {
public:
    QueueTimer(SerialQueue& queue, double interval, std::function<void()> fire)
        : queue_(queue), interval_(interval), shared_(std::make_shared<Shared>()) {
        // Rounds to the nearest millisecond: 1.5 s gives 1500 ms, and 0.0004 s gives 0.
        const auto milliseconds = std::chrono::milliseconds(std::llround(interval * 1000));
        queue_.async([shared = shared_, milliseconds, fire = std::move(fire), context = queue_.context()] {
            // A timer dropped before this task runs is never created.
            if (shared->stopped) return;
            // A child of the queue's context, so that it goes with the queue's thread at the latest.
            shared->timer = new QTimer(context);
            shared->timer->setTimerType(Qt::CoarseTimer);
            shared->timer->setInterval(milliseconds);
            QObject::connect(shared->timer, &QTimer::timeout, context, [shared, fire] {
                // Checked on each fire, so a timeout already queued when the stop came does not
                // run fire.
                if (!shared->stopped) fire();
            });
            shared->timer->start();
        });
    }
    // Owners drop it before the queue.
    ~QueueTimer() override {
        shared_->stopped = true;
        queue_.async([shared = shared_] {
            delete shared->timer;
            shared->timer = nullptr;
        });
    }
    QueueTimer(const QueueTimer&) = delete;
    QueueTimer& operator=(const QueueTimer&) = delete;

    double interval() const override { return interval_; }
    Qt::TimerType timerType() const override { return Qt::CoarseTimer; }

private:
    struct Shared {
        std::atomic<bool> stopped = false;
        // Only on the queue's thread.
        QTimer* timer = nullptr;
    };

    SerialQueue& queue_;
    double interval_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace

std::unique_ptr<TickTimer> TickTimer::onQueue(SerialQueue& queue, double interval, std::function<void()> fire) {
    return std::make_unique<QueueTimer>(queue, interval, std::move(fire));
}

}  // namespace morvane
