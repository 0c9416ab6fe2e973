// Update checks against the local web service: how answers change the phase
// and the release, the query items, the usage stamps and automatic installation.

#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>

#include "Quellis/l10n/L10n.h"
#include "UpdaterFixture.h"

namespace morvane::updatetest {
namespace {

using Answer = LocalWebService::Answer;

// One build ahead of the running build, so the first check in each case finds a release.
const Json newer = manifest(runningBuild + 1);

Answer ok(const Json& body) { return {200, body.dump()}; }

// One case of a second check: the answer it gets, whether the user asked for it, and the phase
// expected afterwards.
struct AnswerCase {
    const char* name;
    Answer answer;
    bool userInitiated;
    UpdatePhase phase;
    // Whether the release found by an earlier check is still there.
    bool releaseKept;
};

TEST_F(UpdaterTest, AnswersSetPhaseAndRelease) {
    Json noSha256 = newer;
    noSha256.erase("sha256");
    // The failure text a user-asked check shows; the HTTP status fills the placeholder, so a 200
    // with an unusable body reports 200.
    const auto noServer = [](int status) {
        return UpdatePhase::failure(L10n::text("update.noServer", {{"status", status}}));
    };
    // An equal or older build means up to date and drops the release; a 404 also means up to date
    // but keeps it. An unusable body or a server error leaves the phase idle in the background,
    // fails only when asked, and keeps the earlier release.
    const std::vector<AnswerCase> cases = {
        {"equal build", ok(manifest(runningBuild)), false, UpdatePhase::upToDate, false},
        {"older build", ok(manifest(runningBuild - 1)), true, UpdatePhase::upToDate, false},
        {"not found", {404, "nothing here"}, false, UpdatePhase::upToDate, true},
        {"no sha256, background", ok(noSha256), false, UpdatePhase::idle, true},
        {"no sha256, asked", ok(noSha256), true, noServer(200), true},
        {"build as text, asked", ok(manifest(runningBuild + 1, {{"build", "101"}})), true, noServer(200), true},
        {"bad url, asked", ok(manifest(runningBuild + 1, {{"url", "http://exa mple.com/a b"}})), true, noServer(200),
         true},
        {"empty body, asked", {200, ""}, true, noServer(200), true},
        {"server error, background", {503, "busy"}, false, UpdatePhase::idle, true},
        {"server error, asked", {503, "busy"}, true, noServer(503), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Updater updater(options());
        updater.setAutoInstall(false);
        // The two scripted answers come in order: the newer manifest first, then the case's
        // answer.
        service.script(updatePath, {ok(newer), c.answer});
        // The first check must find the release, so each second check starts from the same
        // available state.
        checkAndWait(updater, true);
        ASSERT_EQ(updater.phase(), UpdatePhase::available);
        ASSERT_EQ(updater.release(), UpdateRelease::decode(newer));

        checkAndWait(updater, c.userInitiated);
        EXPECT_EQ(updater.phase(), c.phase);
        EXPECT_EQ(updater.release().has_value(), c.releaseKept);
        // lastCheck moves to the clock's time after every second answer, failures and the 404
        // included.
        EXPECT_EQ(updater.lastCheck(), clock.now());
    }
}

TEST_F(UpdaterTest, NoConnectionFailsOnlyWhenAsked) {
    auto o = options();
    // The endpoint is an address with no service behind it, so the request never gets an HTTP
    // answer.
    o.endpoint = QUrl(QString::fromStdString(LocalWebService::unused() + updatePath));
    Updater updater(o);
    checkAndWait(updater, false);
    EXPECT_EQ(updater.phase(), UpdatePhase::idle);
    checkAndWait(updater, true);
    ASSERT_EQ(updater.phase().kind(), UpdatePhase::failed);
    // The network's own words, not the status text.
    EXPECT_EQ(updater.phase().message().find("status"), std::string::npos) << updater.phase();
    // The network's message must still be there, not an empty failure.
    EXPECT_FALSE(updater.phase().message().empty());
}

TEST_F(UpdaterTest, QueryCarriesBuildLanguageInstallAndFirstOfPeriods) {
    Updater updater(options());
    updater.setAutoInstall(false);
    // The 503 comes first, so the first check fails and stores no stamps.
    service.script(updatePath, {{503, "busy"}, ok(manifest(runningBuild))});
    updater.setInstallID("install-1");

    checkAndWait(updater, false);  // 503: the stamps are not stored
    checkAndWait(updater, false);  // 200: now they are
    // An empty install ID drops the install item from the query instead of sending it empty, as
    // received[2] shows.
    updater.setInstallID("");
    checkAndWait(updater, false);
    // The clock starts on 2026-03-02, a Monday in 2026-W10; 3 March is in the same week and month.
    clock.set(localNoon(2026, 3, 3));  // a new day in the same week and month
    checkAndWait(updater, false);

    const auto received = service.received();
    ASSERT_EQ(received.size(), 4u);
    // day, week and month are 1 because no stamps are stored yet; the second request repeats them
    // because the 503 stored nothing.
    const std::string first = updatePath + "?build=100&lang=de&install=install-1&day=1&week=1&month=1";
    EXPECT_EQ(received[0].target, first);
    EXPECT_EQ(received[1].target, first);
    // Same day as the stored stamps, so no period item is sent.
    EXPECT_EQ(received[2].target, updatePath + "?build=100&lang=de");
    // Only the day changed, so only day=1 is sent.
    EXPECT_EQ(received[3].target, updatePath + "?build=100&lang=de&day=1");
}

// 2025-12-29 is the Monday of ISO week 1 of 2026, so its week stamp takes the year 2026 while day
// and month keep 2025; 2027-01-01 is a Friday in week 53 of 2026.
TEST_F(UpdaterTest, StampsUseTheIsoWeekYear) {
    struct Case {
        Date date;
        Updater::Periods stamps;
    };
    const std::vector<Case> cases = {
        {localNoon(2025, 12, 29), {{"day", "2025-12-29"}, {"week", "2026-W01"}, {"month", "2025-12"}}},
        {localNoon(2027, 1, 1), {{"day", "2027-01-01"}, {"week", "2026-W53"}, {"month", "2027-01"}}},
        {localNoon(2026, 3, 2), {{"day", "2026-03-02"}, {"week", "2026-W10"}, {"month", "2026-03"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Updater::stamps(c.date), c.stamps);
}

TEST_F(UpdaterTest, FirstOfPeriodsNamesOnlyChangedPeriods) {
    UserDefaults defaults(defaultsFile());
    // With nothing remembered, all three periods are new.
    EXPECT_EQ(Updater::firstOfPeriods(localNoon(2025, 12, 29), defaults).size(), 3u);
    // remember writes the stamps into the defaults under keys such as usageWeek, which
    // firstOfPeriods then compares against.
    Updater::remember(Updater::stamps(localNoon(2025, 12, 29)), defaults);
    EXPECT_EQ(defaults.text("usageWeek"), "2026-W01");
    EXPECT_TRUE(Updater::firstOfPeriods(localNoon(2025, 12, 29), defaults).empty());
    // Wednesday of the same ISO week, in the next calendar year.
    EXPECT_EQ(Updater::firstOfPeriods(localNoon(2025, 12, 31), defaults), (Updater::Periods{{"day", "2025-12-31"}}));
    // 1 January 2026 changes the day and the month, but the week stays 2026-W01, so week is left
    // out.
    EXPECT_EQ(Updater::firstOfPeriods(localNoon(2026, 1, 1), defaults),
              (Updater::Periods{{"day", "2026-01-01"}, {"month", "2026-01"}}));
}

struct AutoInstallCase {
    bool autoInstall;
    bool windowClosed;
    bool userInitiated;
    bool installs;
};

// Only the first case installs; each of the others changes one of the three conditions.
TEST_F(UpdaterTest, InstallsByItselfOnlyInTheBackgroundWithTheWindowClosed) {
    const std::vector<AutoInstallCase> cases = {
        {true, true, false, true},
        {true, false, false, false},
        {false, true, false, false},
        {true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.autoInstall << c.windowClosed << c.userInitiated);
        // The archive never arrives, so an installation stays in downloading.
        service.script("/archive.zip", {{200, "", true}});
        // The manifest's url points at the held archive on the same service.
        service.script(updatePath, {ok(manifest(runningBuild + 1, {{"url", service.base() + "/archive.zip"}}))});
        Updater updater(options());
        updater.setAutoInstall(c.autoInstall);
        // The callback captures the case by reference and is read when the check decides whether
        // to install.
        updater.setWindowClosed([&] { return c.windowClosed; });
        checkAndWait(updater, c.userInitiated);
        EXPECT_EQ(updater.phase(), c.installs ? UpdatePhase::downloading : UpdatePhase::available);
    }
}

TEST_F(UpdaterTest, LateAnswerDuringDownloadChangesNothing) {
    const Json release = manifest(runningBuild + 1, {{"url", service.base() + "/archive.zip"}});
    // The first check hangs and then says "up to date"; the second, a day
    // later, finds the release and starts its download, which also hangs.
    service.script(updatePath, {{200, manifest(runningBuild).dump(), true}, ok(release)});
    service.script("/archive.zip", {{200, "not an archive", true}});
    Updater updater(options());
    std::vector<UpdatePhase> phases;
    QObject::connect(&updater, &Updater::changed, [&] { phases.push_back(updater.phase()); });

    updater.check(false);
    // Waits until the first request has reached the service, so it carries the 2026-03-02 day
    // stamp before the clock moves.
    ASSERT_TRUE(service.waitFor(1));
    // The second request then carries a different day, so the stored usageDay shows which answer
    // was handled last.
    clock.set(localNoon(2026, 3, 3));
    updater.check(false);
    ASSERT_TRUE(spinUntil([&] { return updater.phase() == UpdatePhase::downloading; }));
    // Neither a check nor a second installation starts now.
    updater.check(true);
    updater.install();

    // The late answer is a 200, so it only stores the stamps its request carried.
    const UserDefaults defaults(defaultsFile());
    // The second check's answer already stored its stamps.
    ASSERT_EQ(defaults.text("usageDay"), "2026-03-03");
    service.release(updatePath);
    // After the held answer is let through, usageDay goes back to 2026-03-02: the late answer
    // stores its own request's stamps even though they are older, but changes neither the phase
    // nor the release.
    ASSERT_TRUE(spinUntil([&] { return defaults.text("usageDay") == "2026-03-02"; }));
    EXPECT_EQ(updater.phase(), UpdatePhase::downloading);
    EXPECT_EQ(updater.release(), UpdateRelease::decode(release));

    // Letting the archive through ends the download with the checksum failure.
    service.release();
    ASSERT_TRUE(spinUntil([&] { return updater.phase().kind() == UpdatePhase::failed; }));
    EXPECT_EQ(updater.phase(), UpdatePhase::failure(L10n::text("update.checksum")));
    // The late up-to-date answer never shows as a phase.
    EXPECT_EQ(std::count(phases.begin(), phases.end(), UpdatePhase::upToDate), 0);
    const auto received = service.received();
    // A single archive request shows that install() during the download started no second one.
    EXPECT_EQ(std::count_if(received.begin(), received.end(), [](const auto& r) { return r.path == "/archive.zip"; }),
              1);
    // Two update requests show that check(true) during the download sent nothing.
    EXPECT_EQ(std::count_if(received.begin(), received.end(), [](const auto& r) { return r.path == updatePath; }), 2);
}

TEST_F(UpdaterTest, InstallWithoutReleaseDoesNothing) {
    Updater updater(options());
    updater.install();
    EXPECT_EQ(updater.phase(), UpdatePhase::idle);
    // No check ran, so the service received no request at all.
    EXPECT_TRUE(service.received().empty());
}

TEST_F(UpdaterTest, StartChecksAfterTheFirstDelayAndKeepsACoarseTimer) {
    auto o = options();
    // A first delay of zero runs the first check as soon as the event loop turns.
    o.firstCheck = std::chrono::milliseconds(0);
    Updater updater(o);
    service.script(updatePath, {{404, ""}});
    updater.start();
    ASSERT_NE(updater.timer(), nullptr);
    // 21,600,000 ms is six hours between checks.
    EXPECT_EQ(updater.timer()->interval(), 21'600'000);
    EXPECT_EQ(updater.timer()->timerType(), Qt::VeryCoarseTimer);
    // The scripted 404 reads as up to date, as in AnswersSetPhaseAndRelease.
    EXPECT_TRUE(spinUntil([&] { return updater.phase() == UpdatePhase::upToDate; }));
}

}  // namespace
}  // namespace morvane::updatetest
