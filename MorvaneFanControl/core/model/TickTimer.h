#pragma once
// The reading tick's repeating timer. It fires on the read queue's own thread,
// where the reading runs, so that a tick wakes that thread alone and the main
// thread only when the reading's result arrives. Dropping the timer stops its
// fires; a fire under way when it is dropped still ends.

#include <QtGlobal>
#include <functional>
#include <memory>

#include "MorvaneFanControl/core/support/SerialQueue.h"

namespace morvane {

class TickTimer {
public:
    // Makes a timer with that interval in seconds whose fires run fire on the queue's thread.
    using Factory =
        std::function<std::unique_ptr<TickTimer>(SerialQueue& queue, double interval, std::function<void()> fire)>;

    virtual ~TickTimer() = default;
    virtual double interval() const = 0;
    virtual Qt::TimerType timerType() const = 0;

    // A coarse timer of the queue's event loop: Qt fixes its slack itself
    // (about a twentieth of the interval), the closest to a tolerance of one fifth.
    static std::unique_ptr<TickTimer> onQueue(SerialQueue& queue, double interval, std::function<void()> fire);
};

}  // namespace morvane
