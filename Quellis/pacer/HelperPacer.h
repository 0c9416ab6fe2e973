#pragma once
// Decides per evaluation whether the application sends its fan targets to the
// helper, only keeps contact with a status call, or does nothing: changed
// targets go out at once, targets the helper refused go out again, and contact
// stays well inside the helper's watchdog.

#include <optional>
#include <vector>

#include "Quellis/control/Elapsed.h"
#include "Quellis/protocol/FanTarget.h"
#include "Quellis/protocol/HelperStatus.h"
#include "Quellis/support/Date.h"

class HelperPacer {
public:
    enum class Action { send, heartbeat, none };

    // Seconds: contact and resend spacing while some fan is commanded, and heartbeats
    // while none is, with a screen open and without.
    static constexpr double manualHeartbeat = 4;
    static constexpr double watchedHeartbeat = 3;
    static constexpr double idleHeartbeat = 15;
    // Changes of a target smaller than this (rpm) do not count.
    static constexpr double minimumChange = 25;

    // Back to a fresh pacer, so that the next evaluation sends at once.
    void reset() { *this = HelperPacer(); }

    // This evaluation's targets (rpm none for a fan left to macOS), the helper's last
    // status, whether a screen is open, and the time now. send stores the targets and
    // the contact, heartbeat the contact.
    Action next(const std::vector<FanTarget>& targets, const std::optional<HelperStatus>& status, bool watched,
                Date now);

    // The helper answered the last send with an error (a fan key that could not
    // be written, the fuse): its targets count as not sent, and go out again at
    // the resend pace while some fan is commanded.
    void sendFailed() { unsent_ = true; }
    bool unsent() const { return unsent_; }

    // Whether two target lists differ by a meaningful amount.
    static bool differ(const std::vector<FanTarget>& a, const std::vector<FanTarget>& b);

    const std::optional<std::vector<FanTarget>>& lastTargets() const { return lastTargets_; }
    Date lastContact() const { return lastContact_; }

private:
    std::optional<std::vector<FanTarget>> lastTargets_;
    Date lastContact_ = distantPast;
    bool unsent_ = false;
};
