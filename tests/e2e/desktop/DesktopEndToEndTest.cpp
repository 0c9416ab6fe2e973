// The complete system as a user meets it on a desktop: the application from
// its bundle on a private display with a tray host, the simulated two-fan
// laptop and the installed helper. Clicks and keys go through xdotool (XTEST);
// what happened is read from outside: the simulated machine's state, the
// helper's log, the settings file, the notification service's bus and
// pictures of the screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>

#include "Quellis/profiles/BuiltInProfiles.h"
#include "tests/e2e/support/DesktopSession.h"
#include "tests/e2e/support/UnixConnections.h"
#include "vek_helper/HelperLines.h"

namespace e2e {
namespace {

bool atMaximum(HelperWorld& world, int fan) {
    const Json state = world.fan(fan);
    return state.value("manual", false) && state.value("target", 0.0) >= state.value("maximum", 1e9) - 1;
}

bool bothAtMaximum(HelperWorld& world) { return atMaximum(world, 0) && atMaximum(world, 1); }
bool bothAutomatic(HelperWorld& world) { return !world.manual(0) && !world.manual(1); }

std::size_t builtIn(const std::string& id) {
    const auto& all = BuiltInProfiles::all();
    const auto at = std::find_if(all.begin(), all.end(), [&](const Profile& p) { return p.id == id; });
    return static_cast<std::size_t>(at - all.begin());
}

std::string chosen(DesktopSession& session) {
    const Json settings = session.settings();
    return settings.is_object() ? settings.value("chosenProfileID", "") : "";
}

// The column of the panel that crosses the profile rows right of their names
// and left of the check mark: only the tinted row of the profile in force
// stands out there.
constexpr int panelRowColumn = 200;

// The tinted stretches of that column in the panel's coordinates, read inside
// the panel's round corners and border so that the panel's own background is
// the one compared with.
std::vector<Stretch> panelRows(DesktopSession& session, const Rect& panel) {
    constexpr int inset = 6;
    const QImage inside = session.picture(panel).copy(inset, inset, panel.width - 2 * inset, panel.height - 2 * inset);
    std::vector<Stretch> runs = tintedStretches(inside, panelRowColumn - inset);
    for (Stretch& run : runs) run.top += inset;
    return runs;
}

// The panel's row of a profile, found from the tinted row of the profile in
// force: the rows have one height and lie 2 points apart.
std::optional<Rect> profileRow(DesktopSession& session, const Rect& panel, std::size_t row, std::size_t active) {
    const auto runs = panelRows(session, panel);
    if (runs.size() != 1) return std::nullopt;
    const int pitch = runs[0].height + 2;
    const int top = runs[0].top + (static_cast<int>(row) - static_cast<int>(active)) * pitch;
    return Rect{panel.x + 20, panel.y + top, 120, runs[0].height};
}

// Opens the panel and clicks the row of a built-in profile; the row of the
// profile in force is the tinted one. The row clicked, in the panel's coordinates.
Rect choose(DesktopSession& session, const std::string& id, const std::string& inForce) {
    const auto panel = session.openPanel();
    EXPECT_TRUE(panel) << "the panel did not open\n" << session.appLog();
    if (!panel) return {};
    std::optional<Rect> row;
    EXPECT_TRUE(eventually([&] {
        return (row = profileRow(session, *panel, builtIn(id), builtIn(inForce))).has_value();
    })) << "no tinted profile row in the panel; see "
        << session.keep(session.picture(*panel), "panel-unread");
    if (!row) return {};
    session.click(*row);
    return {row->x - panel->x, row->y - panel->y, row->width, row->height};
}

void expectQuitHandsTheFansBack(DesktopSession& session) {
    const auto panel = session.panel() ? session.panel() : session.openPanel();
    ASSERT_TRUE(panel);
    // The footer's last button, at the panel's bottom right corner.
    session.click(panel->x + panel->width - 24, panel->y + panel->height - 24);
    const auto status = session.app().wait(20s);
    ASSERT_TRUE(status) << "the application did not end\n" << session.appLog();
    EXPECT_EQ(*status, 0) << session.appLog();
    EXPECT_TRUE(bothAutomatic(session.world())) << "the fans are still held at exit: " << session.world().fan(0).dump();
    // Handed back by the application itself, not by the helper noticing it went.
    EXPECT_NE(session.world().log().find("(prośba aplikacji)"), std::string::npos) << session.world().log();
}

// Issue 21's launch: the tray icon, the panel, "Max", "menu.quit".
TEST(DesktopEndToEnd, RealLaunchTrayPanelMaxAndQuit) {
    DesktopSession session;
    session.launch();
    ASSERT_TRUE(eventually([&] { return session.trayIcon().has_value() || !session.app().running(); }, 20s) &&
                session.app().running())
        << "no tray icon\n"
        << session.appLog();
    ASSERT_TRUE(choose(session, "max", "system").height > 0);
    EXPECT_TRUE(eventually([&] { return bothAtMaximum(session.world()); }, 15s))
        << session.world().fan(0).dump() << session.world().fan(1).dump() << session.world().log();
    expectQuitHandsTheFansBack(session);
}

TEST(DesktopEndToEnd, TrayMaxHoldsBothFansAndSystemHandsThemBack) {
    DesktopSession session;
    session.launch();
    const Rect row = choose(session, "max", "system");
    ASSERT_GT(row.height, 0);
    ASSERT_TRUE(eventually([&] { return bothAtMaximum(session.world()); }, 15s)) << session.world().log();
    EXPECT_EQ(chosen(session), "max");
    // The panel marks the new choice: the row clicked is the tinted one now.
    const auto panel = session.panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(eventually([&] {
        const auto runs = panelRows(session, *panel);
        return runs.size() == 1 && std::abs(runs[0].top - row.y) <= 1;
    })) << "see "
        << session.keep(session.picture(*panel), "panel-max");
    session.keep(session.picture(*panel), "panel-max");
    // Held: when the machine's own thermal management takes a fan back, the
    // helper asserts the target again on its next tick.
    ASSERT_EQ(session.world().ctl({"takeback", "0"}).status, 0);
    EXPECT_TRUE(eventually([&] { return bothAtMaximum(session.world()); }, 10s)) << session.world().log();

    ASSERT_GT(choose(session, "system", "max").height, 0);
    EXPECT_TRUE(eventually([&] { return bothAutomatic(session.world()); }, 15s)) << session.world().log();
    EXPECT_EQ(chosen(session), "system");
}

// Where a person clicks on the onboarding sheet, found in a picture of the
// main window the way a person finds them: the sheet's accent line spans its
// content; the start button is the filled button at its right end; the
// answers sit just above the buttons, side by side from the leading edge, each
// outlined; the terms check box starts the row of the licence link, the only
// accent-blue text right of the middle above the answers.
struct OnboardingPlaces {
    QPoint terms, dontSend, start;
    QPoint startFill;  // a point of the start button's fill, off its title
    QPoint licence;    // the licence link's text
};

bool saturated(QRgb p) {
    return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 60;
}

std::optional<OnboardingPlaces> onboardingPlaces(const QImage& window) {
    int waveY = -1, left = 0, right = 0;
    for (int y = 0; y < window.height() && waveY < 0; ++y) {
        for (int x = 0, start = -1; x <= window.width(); ++x) {
            const bool on = x < window.width() && saturated(window.pixel(x, y));
            if (on && start < 0) start = x;
            if (!on && start >= 0) {
                if (x - start >= 400) waveY = y, left = start, right = x;
                start = -1;
            }
        }
    }
    if (waveY < 0) return std::nullopt;
    const QImage card = window.copy(left, waveY + 6, right - left, window.height() - waveY - 6);
    // The start button, disabled: a flat tile in a line border, barely apart from the card.
    const auto runs = tintedStretches(card, card.width() - 10, 20, 50, 6);
    if (runs.empty()) return std::nullopt;
    const Stretch start = runs.front();
    const int middle = card.width() / 2;
    const int answersBottom = start.top - 18;
    int linkTop = -1, linkBottom = -1, linkLeft = card.width();
    for (int y = 0; y < answersBottom - 30; ++y)
        for (int x = middle + 20; x < card.width(); ++x) {
            const QRgb p = card.pixel(x, y);
            if (qBlue(p) > qRed(p) + 80 && qBlue(p) > qGreen(p) + 60) {
                if (linkTop < 0) linkTop = y;
                linkBottom = y;
                linkLeft = std::min(linkLeft, x);
            }
        }
    if (linkTop < 0) return std::nullopt;
    const QRgb background = card.pixel(1, 1);
    // The answers' bottom edges: the lowest row above the buttons with two long
    // straight runs apart from the background; the second is "Don't Send".
    const auto apart = [&](QRgb p) {
        return std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                   std::abs(qBlue(p) - qBlue(background)) >
               24;
    };
    std::optional<QPoint> dontSend;
    for (int y = answersBottom + 6; y > answersBottom - 40 && !dontSend; --y) {
        std::vector<std::pair<int, int>> lines;
        for (int x = 0, from = -1; x <= card.width(); ++x) {
            const bool on = x < card.width() && apart(card.pixel(x, y));
            if (on && from < 0) from = x;
            if (!on && from >= 0) {
                if (x - from >= 40) lines.emplace_back(from, x);
                from = -1;
            }
        }
        if (lines.size() >= 2) dontSend = QPoint((lines[1].first + lines[1].second) / 2, y - 12);
    }
    if (!dontSend) return std::nullopt;
    // The check box itself: the first thing from the left on the link's row.
    const int termsY = (linkTop + linkBottom) / 2;
    int box = 0;
    while (box < linkLeft && std::abs(qGray(card.pixel(box, termsY)) - qGray(background)) < 24) ++box;
    if (box >= linkLeft) return std::nullopt;
    const QPoint origin(left, waveY + 6);
    return OnboardingPlaces{origin + QPoint(box + 6, termsY), origin + *dontSend,
                            origin + QPoint(card.width() - 40, start.top + start.height / 2),
                            origin + QPoint(card.width() - 8, start.top + start.height / 2),
                            origin + QPoint(linkLeft + 10, termsY)};
}

bool stored(DesktopSession& session, const std::string& flag) {
    const Json settings = session.settings();
    return settings.is_object() && settings.value(flag, false);
}

// Unix sockets bound to the path: the listener and every connection it accepted.
int connectionsTo(const std::filesystem::path& socket) {
    std::ifstream table("/proc/net/unix");
    int count = 0;
    for (std::string line; std::getline(table, line);)
        if (line.size() > socket.string().size() && line.ends_with(" " + socket.string())) ++count;
    return count;
}

TEST(DesktopEndToEnd, FirstLaunchOnboardingEndsReadyWithTheAnswersStored) {
    DesktopSession session(nullptr);
    const auto helperPid = session.world().recordedPid("dev.morvane.fancontrol.helper.pid");
    session.launch();
    std::optional<Rect> window;
    ASSERT_TRUE(eventually([&] { return (window = session.mainWindow()).has_value(); }, 20s)) << session.appLog();
    std::optional<OnboardingPlaces> places;
    ASSERT_TRUE(eventually([&] { return (places = onboardingPlaces(session.picture(*window))).has_value(); }))
        << "no onboarding sheet; see " << session.keep(session.picture(*window), "onboarding-unread");
    const QImage sheet = session.picture(*window);
    session.keep(sheet, "onboarding");
    const QPoint at(window->x, window->y);
    // Each answer is clicked again until it shows (a click at the first launch may
    // come while the window does not take input yet): the answer's button takes
    // the tint; with the terms accepted too the start button turns from its pale
    // disabled look to its full colour.
    const auto shade = [&](QPoint p) { return qGray(session.picture(*window).pixel(p)); };
    const QPoint answerFill = places->dontSend - QPoint(0, 10);
    const int unanswered = qGray(sheet.pixel(answerFill));
    EXPECT_TRUE(eventually(
        [&] {
            session.click(at.x() + places->dontSend.x(), at.y() + places->dontSend.y());
            return eventually([&] { return shade(answerFill) < unanswered - 15; }, 3s);
        },
        20s))
        << "\"Don't Send\" not chosen";
    const int disabledShade = qGray(sheet.pixel(places->startFill));
    const bool enabled = eventually(
        [&] {
            session.click(at.x() + places->terms.x(), at.y() + places->terms.y());
            return eventually([&] { return shade(places->startFill) < disabledShade - 30; }, 4s);
        },
        20s);
    EXPECT_TRUE(enabled) << "the start button did not become enabled";
    session.keep(session.picture(*window), "onboarding-answered");
    EXPECT_FALSE(stored(session, "onboardingDone")) << "nothing is stored before the sheet ends";
    EXPECT_FALSE(stored(session, "acceptedTerms"));
    // The application has found the helper before "start" is pressed, so nothing gets installed.
    EXPECT_TRUE(eventually([&] { return connectionsTo(session.world().helperSocket()) >= 2; }));
    session.click(at.x() + places->start.x(), at.y() + places->start.y());

    Json settings;
    ASSERT_TRUE(eventually(
        [&] {
            settings = session.settings();
            return settings.is_object() && settings.value("onboardingDone", false);
        },
        10s))
        << session.appLog();
    EXPECT_TRUE(settings.value("acceptedTerms", false));
    EXPECT_FALSE(settings.value("telemetry", true)) << "the answer was not to send";
    EXPECT_TRUE(eventually([&] { return !onboardingPlaces(session.picture(*window)).has_value(); }, 10s))
        << "the sheet is still up";
    const QImage done = session.picture(*window);
    session.keep(done, "onboarding-done");
    // The sheet's dimmed layer covered the whole window, to its far corners.
    for (const QPoint corner : {QPoint(20, done.height() - 20), QPoint(done.width() - 30, done.height() - 20)})
        EXPECT_LT(qGray(sheet.pixel(corner)), qGray(done.pixel(corner)) - 20)
            << "not dimmed at " << corner.x() << "," << corner.y();
    // Nothing new installed: the same helper process, started once.
    EXPECT_EQ(session.world().recordedPid("dev.morvane.fancontrol.helper.pid"), helperPid);
    const std::string log = session.world().log();
    EXPECT_EQ(log.find("start:"), log.rfind("start:")) << log;
}

// A session whose user chose "Max" before: the fans are held once it runs.
void launchHolding(DesktopSession& session) {
    session.launch();
    ASSERT_TRUE(eventually([&] { return bothAtMaximum(session.world()); }, 20s))
        << session.world().log() << session.appLog();
}

TEST(DesktopEndToEnd, HotKeyCyclesTheChosenProfile) {
    DesktopSession session(Json{{"hotKeyEnabled", true}, {"chosenProfileID", "system"}});
    session.launch();
    ASSERT_TRUE(eventually([&] { return session.trayIcon().has_value(); }, 20s)) << session.appLog();
    const auto& all = BuiltInProfiles::all();
    // The key is grabbed at start; typed until the choice moves (the grab may come after the icon).
    ASSERT_TRUE(eventually(
        [&] {
            session.key("ctrl+alt+super+f");
            return eventually([&] { return chosen(session) == all[1].id; }, 1s);
        },
        15s))
        << session.appLog();
    session.key("ctrl+alt+super+f");
    EXPECT_TRUE(eventually([&] { return chosen(session) == all[2].id; }, 5s));
    // Without the modifiers it is an ordinary key, not the hot key.
    session.key("ctrl+f");
    session.key("ctrl+alt+super+f");
    EXPECT_TRUE(eventually([&] { return chosen(session) == all[3].id; }, 5s)) << chosen(session);
}

// Pixels of the reason pill's colour (a pink-violet) in a picture.
int pillColoured(const QImage& picture) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) > qGreen(p) + 50 && qBlue(p) > qGreen(p) + 20) ++count;
        }
    return count;
}

TEST(DesktopEndToEnd, RuleForALaunchedApplicationSwitchesTheProfileAndTheOverviewSaysWhy) {
    DesktopSession session(
        Json{{"chosenProfileID", "system"},
             {"rules",
              {{"enabled", true},
               {"apps", {{{"bundleID", "com.example.Render"}, {"appName", "Render"}, {"profileID", "max"}}}}}}});
    session.launch();
    ASSERT_TRUE(eventually([&] { return session.trayIcon().has_value(); }, 20s)) << session.appLog();
    // Re-opening the running application shows its main window, on the overview.
    EXPECT_EQ(session.reopen(), 0);
    std::optional<Rect> window;
    ASSERT_TRUE(eventually([&] { return (window = session.mainWindow()).has_value(); }, 10s)) << session.appLog();
    // The overview's header, right of the sidebar: the profile in force and its reason.
    const Rect header{window->x + 211, window->y, window->width - 211, 100};
    QImage before;
    ASSERT_TRUE(eventually([&] {
        before = session.picture(header);
        return !before.isNull();
    }));
    session.keep(session.picture(*window), "overview-before");
    EXPECT_FALSE(session.world().manual(0));

    ASSERT_EQ(session.world().ctl({"launch", "com.example.Render", "Render"}).status, 0);
    EXPECT_TRUE(eventually([&] { return bothAtMaximum(session.world()); }, 20s)) << session.world().log();
    EXPECT_TRUE(eventually([&] { return pillColoured(session.picture(header)) > pillColoured(before) + 20; }, 10s))
        << "no reason pill in the overview's header; see " << session.keep(session.picture(*window), "overview-after");
    session.keep(session.picture(*window), "overview-after");
    // A rule decides the profile in force, not the user's choice.
    EXPECT_EQ(chosen(session), "system");

    ASSERT_EQ(session.world().ctl({"quit", "com.example.Render"}).status, 0);
    EXPECT_TRUE(eventually([&] { return bothAutomatic(session.world()); }, 20s));
}

TEST(DesktopEndToEnd, FuseReleasesTheFansAndTheNotificationArrives) {
    DesktopSession session(Json{{"chosenProfileID", "max"}});
    ASSERT_NO_FATAL_FAILURE(launchHolding(session));
    ASSERT_EQ(session.world().ctl({"temp", "Tp01", "105"}).status, 0);
    EXPECT_TRUE(eventually([&] { return bothAutomatic(session.world()); }, 10s)) << session.world().log();
    EXPECT_NE(session.world().log().find("bezpiecznik, 105"), std::string::npos) << session.world().log();
    EXPECT_TRUE(eventually(
        [&] {
            const std::string sent = session.notifications();
            return sent.find("member=Notify") != std::string::npos &&
                   sent.find("Temperature fuse tripped") != std::string::npos;
        },
        15s))
        << session.notifications() << session.appLog();
    // While the fuse holds, the application's commands do not take the fans again.
    EXPECT_FALSE(eventually([&] { return session.world().manual(0); }, 5s));
}

TEST(DesktopEndToEnd, SleepReleasesTheFansBeforeItIsAllowedAndWakeTakesThemAgain) {
    DesktopSession session(Json{{"chosenProfileID", "max"}});
    ASSERT_NO_FATAL_FAILURE(launchHolding(session));
    // "simmac ctl sleep" returns once every client allowed the sleep.
    const Result slept = session.world().ctl({"sleep"});
    ASSERT_EQ(slept.status, 0) << slept.output;
    EXPECT_TRUE(bothAutomatic(session.world())) << "held while asleep: " << session.world().fan(0).dump();
    EXPECT_NE(session.world().log().find("(uśpienie)"), std::string::npos) << session.world().log();

    ASSERT_EQ(session.world().ctl({"wake"}).status, 0);
    EXPECT_TRUE(eventually([&] { return bothAtMaximum(session.world()); }, 20s)) << session.world().log();
}

TEST(DesktopEndToEnd, KilledApplicationLosesTheFansAndTheNextLaunchReportsTheUncleanExit) {
    DesktopSession session(Json{{"chosenProfileID", "max"}, {"telemetry", true}});
    ASSERT_NO_FATAL_FAILURE(launchHolding(session));
    session.app().signal(SIGKILL);
    ASSERT_TRUE(session.app().wait(5s));
    // Within the helper's 10 s watchdog at the latest.
    EXPECT_TRUE(eventually([&] { return bothAutomatic(session.world()); }, 12s)) << session.world().log();

    ASSERT_NO_FATAL_FAILURE(launchHolding(session));
    // Terminating flushes what was recorded.
    session.app().signal(SIGTERM);
    EXPECT_EQ(session.app().wait(20s), 0) << session.appLog();
    EXPECT_TRUE(bothAutomatic(session.world()));
    bool reported = false;
    for (const auto& request : session.service().received())
        if (request.path == "/api/fan-control/telemetry" && request.body.find("\"unclean_exit\"") != std::string::npos)
            reported = true;
    EXPECT_TRUE(reported) << session.service().received().size() << " requests; application log:\n" << session.appLog();
}

// The processes that show the licence text: the session's opener starts a
// terminal window titled after the file. Killed with the test.
class LicenceViewers {
public:
    explicit LicenceViewers(DesktopSession& session) : session_(session) {}
    ~LicenceViewers() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
    }
    LicenceViewers(const LicenceViewers&) = delete;
    LicenceViewers& operator=(const LicenceViewers&) = delete;

    // Whether a licence window shows; the processes behind each one are kept.
    bool find() {
        const Result found = session_.xdotool({"search", "--onlyvisible", "--name", "^en.txt$", "getwindowpid", "%@"});
        std::istringstream lines(found.output);
        for (pid_t pid = 0; lines >> pid;)
            if (pid > 0) pids_.insert(pid);
        return !pids_.empty();
    }
    // The windows' processes and everything they started, as they run now.
    std::set<pid_t> processes() const {
        std::set<pid_t> all;
        for (const pid_t pid : pids_) all.merge(processTree(pid));
        return all;
    }

private:
    DesktopSession& session_;
    std::set<pid_t> pids_;
};

std::set<unsigned long> common(const std::set<unsigned long>& a, const std::set<unsigned long>& b) {
    std::set<unsigned long> both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(both, both.begin()));
    return both;
}

// A program the application starts (the welcome sheet's licence link, through
// the desktop's opener) gets no copy of the helper connection. So when the
// application is killed while that program runs, the connection closes with
// it, and the helper hands the fans back on the disconnect, not after its
// watchdog's silence.
TEST(DesktopEndToEnd, ProgramStartedByTheApplicationHoldsNoHelperConnectionAndTheKillReleasesOnTheDisconnect) {
    DesktopSession session(Json{{"onboardingDone", false}, {"acceptedTerms", false}, {"chosenProfileID", "max"}});
    ASSERT_NO_FATAL_FAILURE(launchHolding(session));
    std::optional<Rect> window;
    ASSERT_TRUE(eventually([&] { return (window = session.mainWindow()).has_value(); }, 20s)) << session.appLog();
    std::optional<OnboardingPlaces> places;
    ASSERT_TRUE(eventually([&] { return (places = onboardingPlaces(session.picture(*window))).has_value(); }))
        << "no welcome sheet; see " << session.keep(session.picture(*window), "welcome-unread");
    // Clicked again only when no licence window came after a generous wait (a
    // first click may come before the window takes input).
    LicenceViewers viewers(session);
    ASSERT_TRUE(eventually(
        [&] {
            session.click(window->x + places->licence.x(), window->y + places->licence.y());
            return eventually([&] { return viewers.find(); }, 10s);
        },
        40s))
        << "no window shows the licence; see " << session.keep(session.picture(*window), "welcome-licence")
        << session.appLog();

    const auto helperClients = clientEnds(session.world().helperSocket());
    EXPECT_FALSE(common(socketInodes(session.app().pid()), helperClients).empty())
        << "the application holds no connection to the helper";
    const std::set<pid_t> started = viewers.processes();
    for (const pid_t pid : started)
        EXPECT_TRUE(common(socketInodes(pid), helperClients).empty())
            << "process " << pid << " that the application started holds its helper connection";

    const std::size_t before = session.world().log().size();
    session.app().signal(SIGKILL);
    ASSERT_TRUE(session.app().wait(5s));
    for (const pid_t pid : started) ASSERT_EQ(::kill(pid, 0), 0) << "process " << pid << " ended with the application";
    EXPECT_TRUE(eventually([&] { return bothAutomatic(session.world()); }, 15s)) << session.world().log();
    const std::string log = session.world().log().substr(before);
    EXPECT_NE(log.find(vek::HelperLines::released(vek::ReleaseReason::appClosed)), std::string::npos) << log;
    EXPECT_EQ(log.find(vek::HelperLines::released(vek::ReleaseReason::watchdog)), std::string::npos) << log;
}

TEST(DesktopEndToEnd, KilledHelperIsShownAsNotRespondingAndTheApplicationRecovers) {
    DesktopSession session(Json{{"chosenProfileID", "max"}});
    ASSERT_NO_FATAL_FAILURE(launchHolding(session));
    const auto panel = session.openPanel();
    ASSERT_TRUE(panel) << session.appLog();
    // The installer's supervisor would start it again by itself after a while:
    // it goes first, so that the helper stays away until it is installed again.
    const auto supervisor = session.world().recordedPid("dev.morvane.fancontrol.helper.supervisor.pid");
    const auto pid = session.world().recordedPid("dev.morvane.fancontrol.helper.pid");
    ASSERT_TRUE(supervisor && pid);
    ASSERT_EQ(::kill(*supervisor, SIGKILL), 0);
    ASSERT_EQ(::kill(*pid, SIGKILL), 0);

    // The panel grows by the install button that a failed helper gets.
    std::optional<Rect> grown;
    EXPECT_TRUE(eventually(
        [&] {
            grown = session.panel();
            return grown && grown->height > panel->height;
        },
        15s))
        << session.appLog();
    if (grown) session.keep(session.picture(*grown), "panel-helper-failed");

    // Started again (as launchd would), the helper is found and takes the fans again.
    ASSERT_EQ(session.world().install().status, 0);
    EXPECT_TRUE(eventually([&] { return bothAtMaximum(session.world()); }, 20s)) << session.world().log();
    EXPECT_TRUE(eventually(
        [&] {
            const auto now = session.panel();
            return now && now->height == panel->height;
        },
        15s));
}

TEST(DesktopEndToEnd, EachSectionOfTheMainWindowIsShownFromTheSidebar) {
    DesktopSession session;
    session.launch();
    ASSERT_TRUE(eventually([&] { return session.trayIcon().has_value(); }, 20s)) << session.appLog();
    // "menu.open", the footer's first button, at the panel's bottom left corner.
    const auto panel = session.openPanel();
    ASSERT_TRUE(panel);
    session.click(panel->x + 30, panel->y + panel->height - 24);
    std::optional<Rect> window;
    ASSERT_TRUE(eventually([&] { return (window = session.mainWindow()).has_value(); }, 10s)) << session.appLog();

    // The sidebar's tinted row is the section shown; the rows lie 4 points apart.
    const int column = 170;
    const char* sections[] = {"overview", "profiles", "sensors", "rules", "settings"};
    std::vector<Stretch> runs;
    ASSERT_TRUE(eventually([&] {
        runs = tintedStretches(session.picture(*window), column);
        return runs.size() == 1;
    })) << "see "
        << session.keep(session.picture(*window), "sidebar-unread");
    const Stretch first = runs[0];
    session.keep(session.picture(*window), sections[0]);
    for (int section = 1; section < 5; ++section) {
        const int top = first.top + section * (first.height + 4);
        session.click(window->x + 60, window->y + top + first.height / 2);
        EXPECT_TRUE(eventually([&] {
            runs = tintedStretches(session.picture(*window), column);
            return runs.size() == 1 && std::abs(runs[0].top - top) <= 2;
        })) << sections[section]
            << " not selected; see " << session.keep(session.picture(*window), sections[section]);
        session.keep(session.picture(*window), sections[section]);
    }
}

// The application's peak resident memory so far, in MiB (VmHWM); 0 when unknown.
long peakMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    }
    return 0;
}

// Settings files that outside hands left: the application starts on the
// defaults, keeps the file aside as it found it, and its first save (a choice
// in the panel) is written at once, at the cost of a small file.
void expectFirstSaveOf(DesktopSession& session, const std::string& what) {
    session.launch();
    ASSERT_TRUE(eventually([&] { return session.trayIcon().has_value() || !session.app().running(); }, 20s) &&
                session.app().running())
        << session.appLog();
    ASSERT_GT(choose(session, "max", "system").height, 0);
    EXPECT_TRUE(eventually([&] { return chosen(session) == "max"; }, 20s)) << session.appLog();
    const long peak = peakMiB(session.app().pid());
    std::cout << what << ": peak resident memory of the application " << peak << " MiB\n";
    ::testing::Test::RecordProperty("peakMiB", static_cast<int>(peak));
    EXPECT_TRUE(session.app().running()) << session.appLog();
    const auto kept = std::filesystem::path(session.settingsFile()).parent_path() / "settings.unreadable.json";
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(kept))) << session.appLog();
    expectQuitHandsTheFansBack(session);
}

TEST(DesktopEndToEnd, ASettingsFileNestedTooDeepGivesTheDefaultsAndTheFirstSaveStaysSmall) {
    DesktopSession session;
    {
        // 200 kB: one custom profile of 100 000 arrays, one in the other.
        std::ofstream file(session.settingsFile(), std::ios::trunc);
        file << "{\"onboardingDone\": true, \"acceptedTerms\": true, \"telemetry\": false, \"customProfiles\": ["
             << std::string(100000, '[') << std::string(100000, ']') << "]}";
    }
    ASSERT_NO_FATAL_FAILURE(expectFirstSaveOf(session, "settings nested 100 000 deep"));
    EXPECT_LT(std::filesystem::file_size(session.settingsFile()), 4096u) << "the defaults and the choice";
}

TEST(DesktopEndToEnd, AHugeSettingsFileIsNotReadNorCopiedAndTheDefaultsServe) {
    DesktopSession session;
    const auto file = session.settingsFile();
    // 500 MB that take no disk: the size is what counts.
    ASSERT_EQ(::truncate(file.c_str(), 500l << 20), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_NO_FATAL_FAILURE(expectFirstSaveOf(session, "settings of 500 MB"));
    struct stat kept {};
    ASSERT_EQ(::stat((file.parent_path() / "settings.unreadable.json").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_ino, before.st_ino) << "moved aside as it was, not copied";
    EXPECT_EQ(kept.st_size, before.st_size);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2u) << "the new file and the kept one, nothing else";
}

TEST(DesktopEndToEnd, AfterTheMachinesServiceStartsAgainBothProgramsOpenTheSMCAndTheFansAreHeldAgain) {
    DesktopSession session(Json{{"chosenProfileID", "max"}});
    ASSERT_NO_FATAL_FAILURE(launchHolding(session));
    const auto logBefore = session.world().log().size();
    std::string why;
    ASSERT_TRUE(session.world().restartMachine(why)) << why;
    const auto restarted = std::chrono::steady_clock::now();
    // A fresh machine starts with its fans automatic; both programs find it again.
    EXPECT_TRUE(eventually([&] { return bothAtMaximum(session.world()); }, 60s))
        << session.world().log() << session.appLog();
    const auto back =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - restarted);
    std::cout << "fans held again " << back.count() << " ms after the machine's service started again\n";
    ::testing::Test::RecordProperty("backMs", static_cast<int>(back.count()));
    EXPECT_TRUE(session.app().running()) << session.appLog();
    const std::string since = session.world().log().substr(logBefore);
    EXPECT_EQ(since.find("nie udało się oddać systemowi"), std::string::npos) << "no release left failing: " << since;
    expectQuitHandsTheFansBack(session);
}

TEST(DesktopEndToEnd, AfterTwoHelperCrashesWithinTenSecondsTheApplicationTakesTheFansAgainOnceTheHelperIsBack) {
    DesktopSession session(Json{{"chosenProfileID", "max"}});
    ASSERT_NO_FATAL_FAILURE(launchHolding(session));
    const std::string pidFile = "dev.morvane.fancontrol.helper.pid";
    const auto first = session.world().recordedPid(pidFile);
    ASSERT_TRUE(first);
    ASSERT_EQ(::kill(*first, SIGKILL), 0);
    // The supervisor starts it again, and it crashes again at once: the next
    // start waits for the supervisor's throttle.
    std::optional<pid_t> second;
    ASSERT_TRUE(eventually(
        [&] {
            second = session.world().recordedPid(pidFile);
            return second && *second != *first && ::kill(*second, 0) == 0;
        },
        20s));
    ASSERT_EQ(::kill(*second, SIGKILL), 0);
    const auto crashed = std::chrono::steady_clock::now();
    // A helper killed before it gave the fans back leaves them held: they
    // count only once the next helper has given them back at its start.
    const auto starts = [&] {
        const std::string log = session.world().log();
        std::size_t count = 0;
        for (auto at = log.find("(start)"); at != std::string::npos; at = log.find("(start)", at + 1)) ++count;
        return count;
    };
    const std::size_t startsBefore = starts();
    ASSERT_TRUE(eventually([&] { return starts() > startsBefore; }, 60s)) << session.world().log();
    EXPECT_TRUE(eventually([&] { return bothAtMaximum(session.world()); }, 90s))
        << session.world().log() << session.appLog();
    const auto back = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - crashed);
    std::cout << "fans held again " << back.count() << " ms after the second crash\n";
    ::testing::Test::RecordProperty("backMs", static_cast<int>(back.count()));
    expectQuitHandsTheFansBack(session);
}

}  // namespace
}  // namespace e2e
