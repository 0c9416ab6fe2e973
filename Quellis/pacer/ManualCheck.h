#pragma once
// A one-shot observation per run: does the commanded target of the first fan
// settle, staying within 5 % for 10 s once manual control has begun?

#include <optional>

#include "Quellis/control/Elapsed.h"
#include "Quellis/support/Date.h"

class ManualCheck {
public:
    static constexpr double minimumSeconds = 12;
    static constexpr double steadySeconds = 10;
    static constexpr double giveUpSeconds = 60;
    static constexpr double steadyTolerance = 0.05;  // a share of the steady target

    // Starts the observation afresh; an answer already given stays given.
    void reset() { since_.reset(); }

    // None while undecided and after the answer; true or false exactly once.
    std::optional<bool> observe(double target, Date now);

    bool done() const { return done_; }

private:
    std::optional<Date> since_;
    double steadyTarget_ = 0;
    Date steadySince_ = distantPast;
    bool done_ = false;
};
