#pragma once
// Time between two dates in seconds, as the control logic measures it.

#include "Quellis/support/Date.h"

// A date before every date the program meets: every threshold counts as passed since it.
inline constexpr Date distantPast = Date::min();

// Seconds from one date to another (negative when to is earlier). Exact for dates
// near each other and free of overflow for any two dates, the distant past included.
double secondsBetween(Date from, Date to);
