#pragma once
// The source of the current time for the application's services; tests drive
// their own.

#include "Quellis/support/Date.h"

namespace morvane {

class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;

    // The wall clock.
    static const Clock& system();
};

}  // namespace morvane
