// The notifier's three rules on a hand-set clock, with a recording centre.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ModelWorld.h"
#include "MorvaneFanControl/core/services/Notifier.h"
#include "MorvaneFanControl/core/services/Telemetry.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::modeltest {
namespace {

using Health = Notifier::HelperHealth;

ThermalSnapshot hottest(std::optional<double> celsius, Date date) {
    ThermalSnapshot snapshot{{}, date};
    if (celsius) snapshot.readings.push_back({"Tp01", SensorGroup::cpu, *celsius, SensorReading::Source::smc, 1});
    // Hot places outside cpu, gpu and soc never count.
    snapshot.readings.push_back({"TB0T", SensorGroup::battery, 99, SensorReading::Source::smc, 1});
    return snapshot;
}

class NotifierRules : public testing::Test {
protected:
    NotifierRules() {
        Telemetry::Options options;
        options.clock = &clock;
        options.firstFlush = std::chrono::hours(1);
        telemetry = std::make_unique<Telemetry>(options);
        notifier = std::make_unique<Notifier>(
            center, clock, std::make_unique<UserDefaults>(dir.filePath("d.json").toStdString()), *telemetry);
    }

    // One reading at t seconds after the start.
    void at(double t, std::optional<double> celsius, Health health = Health::other,
            std::optional<HelperStatus> status = std::nullopt, bool enabled = true) {
        clock.set(start + std::chrono::duration_cast<Date::duration>(Seconds(t)));
        notifier->evaluate(hottest(celsius, clock.now()), status, health, enabled);
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> result;
        for (const auto& notice : center->notices) {
            const auto kind = notice.identifier.substr(4, notice.identifier.rfind('-') - 4);
            result.push_back(kind);
        }
        return result;
    }
    std::vector<Json> events(std::string_view type) const {
        std::vector<Json> result;
        for (const auto& record : telemetry->recentEvents()) {
            if (record["type"] == type) result.push_back(record["data"]);
        }
        return result;
    }

    QTemporaryDir dir;
    testsupport::ManualClock clock;
    const Date start = clock.now();
    std::unique_ptr<Telemetry> telemetry;
    std::shared_ptr<RecordingCenter> center = std::make_shared<RecordingCenter>();
    std::unique_ptr<Notifier> notifier;
};

TEST_F(NotifierRules, HotAfterTwoMinutesThenAtMostEveryHalfHour) {
    struct Step {
        double t;
        std::optional<double> celsius;
        int posted;  // hot notices so far
    };
    const std::vector<Step> steps{
        {0, 95.0, 0},             // exactly 95 counts as hot: the run starts
        {60, 97, 0},              //
        {119.9, 97, 0},           //
        {120, 96.5, 1},           // two minutes: 97 °C rounded half away from zero, 2 minutes
        {179, 97, 1},             //
        {200, 94.9, 1},           // the run ends
        {210, 99, 1},             // a new run
        {400, 99, 1},             // 190 s into it, but only 280 s after the last notice
        {1919.9, 99, 1},          //
        {1920, 99, 2},            // 1800 s after the last notice, also across runs
        {1930, std::nullopt, 2},  // no reading ends the run
        {1940, 99, 2},
        {2060, 99, 2},
    };
    for (const auto& [t, celsius, posted] : steps) {
        at(t, celsius);
        EXPECT_EQ(static_cast<int>(center->notices.size()), posted) << "at " << t;
    }
    ASSERT_EQ(center->notices.size(), 2u);
    EXPECT_EQ(center->notices[0].title, L10n::text("notify.hot.title", {{"temp", 97}}));
    EXPECT_EQ(center->notices[0].body, L10n::text("notify.hot.body", {{"minutes", 2}}));
    EXPECT_EQ(center->notices[1].body, L10n::text("notify.hot.body", {{"minutes", 28}}));  // 1710 s
    const auto since1970 = std::chrono::duration_cast<std::chrono::seconds>(start.time_since_epoch()).count();
    EXPECT_EQ(center->notices[0].identifier, "vek-hot-" + std::to_string(since1970 + 120));
    EXPECT_EQ(events("notification"), (std::vector<Json>{{{"kind", "hot"}}, {{"kind", "hot"}}}));
}

TEST_F(NotifierRules, DisabledBreaksTheHotRunButKeepsTheOtherMemories) {
    HelperStatus fuse;
    fuse.fuseUntil = start + std::chrono::seconds(120);
    at(0, 99, Health::failed, fuse);
    EXPECT_EQ(kinds(), (std::vector<std::string>{"fuse"}));
    at(30, 99, Health::failed, fuse, /*enabled=*/false);
    at(100, 99, Health::failed, fuse);  // the hot run begins again here
    at(130, 99, Health::failed, fuse);
    // Fuse not posted again, helper posted (failing since 0), hot not yet (30 s into its run).
    EXPECT_EQ(kinds(), (std::vector<std::string>{"fuse", "helper"}));
    at(220, 99, Health::failed);
    EXPECT_EQ(kinds(), (std::vector<std::string>{"fuse", "helper", "hot"}));
}

TEST_F(NotifierRules, OneFuseNoticePerFusePeriod) {
    const auto fuse = [&](std::optional<double> endsAfter, std::optional<double> celsius = std::nullopt) {
        HelperStatus status;
        if (endsAfter) status.fuseUntil = start + std::chrono::duration_cast<Date::duration>(Seconds(*endsAfter));
        status.fuseCelsius = celsius;
        return status;
    };
    struct Step {
        double t;
        HelperStatus status;
        int posted;
    };
    const std::vector<Step> steps{
        {0, fuse(std::nullopt), 0},  // no fuse
        {10, fuse(5), 0},            // already over
        {20, fuse(140, 101.7), 1},   // a fuse: 101.7 shown as 101
        {22, fuse(140), 1},          // the same period on the next readings
        {24, fuse(141), 1},          // 1 s later counts as the same
        {26, fuse(139), 1},          // earlier, too
        {28, fuse(141.5), 2},        // more than 1 s after the last: a new period, shown as 100
    };
    for (const auto& [t, status, posted] : steps) {
        at(t, 50, Health::ready, status);
        EXPECT_EQ(static_cast<int>(center->notices.size()), posted) << "at " << t;
    }
    EXPECT_EQ(center->notices[0].title, L10n::text("notify.fuse.title"));
    EXPECT_EQ(center->notices[0].body, L10n::text("notify.fuse.body", {{"temp", 101}}));
    EXPECT_EQ(center->notices[1].body, L10n::text("notify.fuse.body", {{"temp", 100}}));
}

TEST_F(NotifierRules, HelperFailureAfterThirtySecondsOncePerFailure) {
    struct Step {
        double t;
        Health health;
        int posted;
    };
    const std::vector<Step> steps{
        {0, Health::failed, 0},   {29, Health::failed, 0},  {30, Health::failed, 1},
        {60, Health::failed, 1},  {70, Health::other, 1},  // passing through missing or unknown keeps the failure
        {80, Health::failed, 1},  {90, Health::ready, 1},  // ready re-arms
        {100, Health::failed, 1}, {129, Health::failed, 1}, {130, Health::failed, 2},
    };
    for (const auto& [t, health, posted] : steps) {
        at(t, 50, health);
        EXPECT_EQ(static_cast<int>(center->notices.size()), posted) << "at " << t;
    }
    EXPECT_EQ(center->notices[0].title, L10n::text("notify.helper.title"));
    EXPECT_EQ(center->notices[0].body, L10n::text("notify.helper.body"));
}

TEST_F(NotifierRules, PermissionAnswersAreStoredAndRecordedWhenTheyChange) {
    EXPECT_FALSE(notifier->configured());
    notifier->requestAuthorization();
    EXPECT_TRUE(notifier->configured());
    QCoreApplication::sendPostedEvents();
    notifier->requestAuthorization();
    QCoreApplication::sendPostedEvents();
    center->grant = false;
    notifier->requestAuthorization();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(center->requests, 3);
    EXPECT_EQ(events("notifications"), (std::vector<Json>{{{"granted", true}}, {{"granted", false}}}));
    EXPECT_EQ(UserDefaults(dir.filePath("d.json").toStdString()).boolean(UserDefaults::notificationsGranted), false);
}

}  // namespace
}  // namespace morvane::modeltest
