#pragma once
// What the overview says, apart from how it is drawn: the command line under
// the profile's name and the texts of one fan row.

#include <cstdint>
#include <optional>
#include <string>

#include "Quellis/control/FanCommand.h"
#include "Quellis/readings/FanState.h"
#include "Quellis/support/Date.h"

namespace morvane::overview {

// "control.system", or "control.manual" with the command's share.
std::string commandText(const FanCommand& command);

// Who has the fans, as far as the application knows it.
struct FanHolder {
    bool readable = true;           // the fans could be read
    bool helperReady = true;        // the helper answers
    std::optional<Date> fuseUntil;  // the helper's fuse holds until then
    Date now;
};
// The command line under the profile's name: what the fans are told, and
// who has them when it is not this application: "control.unread" while the
// fans cannot be read, "control.system" for the system command, then
// "control.fuse" with the local time the hold ends while the fuse holds,
// "control.noHelper" while the helper does not answer, else "control.manual".
std::string commandText(const FanCommand& command, const FanHolder& holder);

// The texts beside one fan's ring.
struct FanRowText {
    std::string name;     // FanState::name for the machine's fan count
    std::string speed;    // "overview.stopped" below 1 rpm, "-" when not known, else the share of the range
    std::string range;    // "overview.rangeRpm" with whole numbers, fractions dropped
    bool manual = false;  // held by this application: the brand pill, else the "macOS" pill

    bool operator==(const FanRowText&) const = default;
};
FanRowText fanRow(const FanState& fan, std::int64_t fanCount);

// The brand word and the platform's name on the fan pills.
inline constexpr const char* brandWord = "Morvane";
inline constexpr const char* systemWord = "macOS";

}  // namespace morvane::overview
