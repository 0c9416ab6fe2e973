#pragma once
// Internet date-time texts in UTC with whole seconds: "2026-03-01T12:00:05Z".

#include <optional>
#include <string>
#include <string_view>

#include "Quellis/support/Date.h"

namespace IsoDate {

// Writes the date; a fraction of a second is dropped (rounded toward the past).
std::string format(Date date);

// Reads exactly the form that format writes; any other form, a fraction of a
// second, an offset other than "Z" or an impossible calendar date gives none.
std::optional<Date> parse(std::string_view text);

}  // namespace IsoDate
