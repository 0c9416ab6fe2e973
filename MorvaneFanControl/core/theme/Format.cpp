/*
 * Turns readings into display text: each formatter rounds through rounded, which refuses values
 * that are not finite or outside 64 bits, then appends its unit after a language-dependent
 * no-break space.
 */
#include "MorvaneFanControl/core/theme/Format.h"

#include <cmath>
#include <cstdint>

#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace Format {

namespace {

// The whole number nearest to value, halves away from zero; none when that is
// not a finite number within 64 bits.
std::optional<std::int64_t> rounded(double value) {
    const double whole = std::round(value);
    // 2^63 itself is outside int64_t, hence >= on the upper bound while -2^63 is allowed; the cast
    // would be undefined beyond them.
    if (!std::isfinite(whole) || whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

constexpr const char* missing = "-";

}  // namespace

std::string unitSpace() { return L10n::current() == "fr" ? "\u202F" : "\u00A0"; }

std::string celsius(std::optional<double> value) {
    const auto whole = value ? rounded(*value) : std::nullopt;
    return whole ? std::to_string(*whole) + unitSpace() + "°C" : missing;
}

std::string percent(double value) {
    const auto whole = rounded(value);
    return whole ? std::to_string(*whole) + unitSpace() + "%" : missing;
}

std::string rpmShort(double rpm) {
    // Anything below 1, including negatives and 0.6 that would round to 1, shows as "0"; NaN fails
    // this test and shows "-".
    if (rpm < 1) return "0";
    const auto whole = rounded(rpm);
    return whole ? std::to_string(*whole) : missing;
}

std::string rpm(double rpm) {
    if (rpm < 1) return L10n::text("format.stopped");
    const auto whole = rounded(rpm);
    return whole ? L10n::text("format.rpm", {{"rpm", *whole}}) : missing;
}

}  // namespace Format

}  // namespace morvane
