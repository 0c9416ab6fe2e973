/*
 * Builds the overview's localized texts from plain values: the command line, which checks in a
 * fixed order who holds the fans before naming the command, and one fan row's name, speed and
 * range. Both functions read only their arguments and return keys resolved through L10n.
 */
#include "MorvaneFanControl/screens/overview/OverviewContent.h"

#include <QDateTime>
#include <chrono>
#include <cmath>

#include "MorvaneFanControl/core/theme/Format.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::overview {

namespace {

// A speed limit as a whole number with the fraction dropped; "-" when it is no number.
L10n::Value wholeRpm(double value) {
    // NaN or infinity would make the integer cast undefined, so those show "-" before trunc runs;
    // 1234.9 becomes 1234 and -0.7 becomes 0.
    if (!std::isfinite(value)) return std::string("-");
    return static_cast<std::int64_t>(std::trunc(value));
}

}  // namespace

std::string commandText(const FanCommand& command) {
    if (command.isSystem()) return L10n::text("control.system");
    return L10n::text("control.manual", {{"percent", Format::percent(*command.percentage())}});
}

std::string commandText(const FanCommand& command, const FanHolder& holder) {
    if (!holder.readable) return L10n::text("control.unread");
    if (command.isSystem()) return commandText(command);
    // The fuse text wins only while its end lies after holder.now; a fuse that has already ended
    // falls through to the helper check.
    if (holder.fuseUntil && *holder.fuseUntil > holder.now) {
        const auto until = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(holder.fuseUntil->time_since_epoch()).count());
        return L10n::text("control.fuse", {{"time", until.toString(QStringLiteral("HH:mm")).toStdString()}});
    }
    // Checked after the system command and the fuse, so a system command shows "control.system"
    // even when the helper does not answer.
    if (!holder.helperReady) return L10n::text("control.noHelper");
    return commandText(command);
}

FanRowText fanRow(const FanState& fan, std::int64_t fanCount) {
    FanRowText row;
    row.name = fan.name(fanCount);
    // A NaN rpm fails isfinite first; 0.5 rpm counts as stopped; only a finite rpm of 1 or more
    // shows its share of the range.
    row.speed = !std::isfinite(fan.rpm) ? std::string("-")
                : fan.rpm < 1           ? L10n::text("overview.stopped")
                                        : L10n::text("overview.ofRange", {{"percent", Format::percent(fan.percent())}});
    row.range = L10n::text("overview.rangeRpm", {{"min", wholeRpm(fan.minimum)}, {"max", wholeRpm(fan.maximum)}});
    row.manual = fan.manual;
    return row;
}

}  // namespace morvane::overview
