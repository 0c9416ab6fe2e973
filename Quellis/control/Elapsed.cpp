/*
 * Measures the seconds between two dates: it subtracts exact ticks when that fits, and otherwise
 * converts each side to seconds before subtracting.
 */
#include "Quellis/control/Elapsed.h"

double secondsBetween(Date from, Date to) {
    const auto a = from.time_since_epoch();
    const auto b = to.time_since_epoch();
    Date::rep difference = 0;
    if (!__builtin_sub_overflow(b.count(), a.count(), &difference)) {
        return std::chrono::duration_cast<Seconds>(Date::duration(difference)).count();
    }
    return std::chrono::duration_cast<Seconds>(b).count() - std::chrono::duration_cast<Seconds>(a).count();
}
