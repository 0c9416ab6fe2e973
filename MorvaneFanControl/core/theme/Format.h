#pragma once
// Temperatures, shares and fan speeds as the user reads them. Numbers are
// rounded half away from zero; a value that is not a finite number shows "-".
// A number and its unit are joined by a space that never breaks a line.

#include <optional>
#include <string>

namespace morvane {

namespace Format {

// The space between a number and its unit in the language in force: a
// no-break space, the narrow one in French.
std::string unitSpace();

// "72 °C"; "-" without a reading.
std::string celsius(std::optional<double> value);
// "50 %".
std::string percent(double value);
// "2317"; "0" below 1 rpm.
std::string rpmShort(double rpm);
// The localized "2317 rpm"; the localized "stopped" below 1 rpm.
std::string rpm(double rpm);

}  // namespace Format

}  // namespace morvane
