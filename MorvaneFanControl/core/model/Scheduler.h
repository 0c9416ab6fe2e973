#pragma once
// Work that runs once on the main thread after a delay, such as the delayed
// "launch" and "theme" events. Dropping the returned call cancels it. Tests
// hand the model a scheduler whose time they move themselves.

#include <functional>
#include <memory>

#include "Quellis/support/Date.h"

namespace morvane {

class Scheduler {
public:
    // A pending call; destroying it cancels the call when it has not run yet.
    class Call {
    public:
        virtual ~Call() = default;
    };

    virtual ~Scheduler() = default;
    virtual std::unique_ptr<Call> after(Seconds delay, std::function<void()> work) = 0;

    // Single-shot timers of the main event loop.
    static Scheduler& mainThread();
};

}  // namespace morvane
