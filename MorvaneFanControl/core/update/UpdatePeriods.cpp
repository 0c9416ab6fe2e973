// The usage flags of update checks: the first check of a new day, ISO week or
// month carries that period's flag, until a check is answered with 200.

#include <QDateTime>

#include "MorvaneFanControl/core/update/Updater.h"
#include "Quellis/support/CFormat.h"

namespace morvane {

std::string_view Updater::periodKey(std::string_view period) {
    if (period == "day") return UserDefaults::usageDay;
    if (period == "week") return UserDefaults::usageWeek;
    if (period == "month") return UserDefaults::usageMonth;
    return {};
}

Updater::Periods Updater::stamps(Date now) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const auto date = QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::LocalTime).date();
    // ISO-8601 weeks: Monday first, week 1 holds the year's first Thursday.
    int weekYear = 0;
    const int week = date.weekNumber(&weekYear);
    return {{"day", CFormat::text("%04d-%02d-%02d", date.year(), date.month(), date.day())},
            {"week", CFormat::text("%04d-W%02d", weekYear, week)},
            {"month", CFormat::text("%04d-%02d", date.year(), date.month())}};
}

Updater::Periods Updater::firstOfPeriods(Date now, const UserDefaults& defaults) {
    Periods first;
    for (auto& [period, stamp] : stamps(now)) {
        if (defaults.text(periodKey(period)) != stamp) first.emplace_back(period, std::move(stamp));
    }
    return first;
}

void Updater::remember(const Periods& periods, UserDefaults defaults) {
    std::vector<std::pair<std::string_view, std::string>> values;
    for (const auto& [period, stamp] : periods) {
        if (const auto key = periodKey(period); !key.empty()) values.emplace_back(key, stamp);
    }
    // One rewrite for all of them: each is a synchronous write of the file on
    // the main thread. A stamp that cannot be stored only means the flag is
    // sent once more.
    (void)defaults.setTexts(values);
}

}  // namespace morvane
