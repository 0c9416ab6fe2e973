// What the model does after a settings assignment, and its profile operations.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "ModelWorld.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/profiles/BuiltInProfiles.h"

namespace morvane::modeltest {
namespace {

// Builds a non-built-in profile named "Mine" with a fixed-percent mode; two calls with the same id
// and percent compare equal, which the list checks after updates, deletes and imports rely on.
Profile custom(std::string id, double percent = 40) {
    return {std::move(id), "Mine", ProfileMode::fixed(percent), false};
}

// Reads a whole file into a string so that saved, exported or kept bytes can be compared exactly.
std::string read(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// `regex_match` needs the whole id to match, so braces, uppercase hex or extra text all fail; only
// the canonical 8-4-4-4-12 lowercase form passes.
bool lowercaseUUID(const std::string& id) {
    static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    return std::regex_match(id, uuid);
}

// `world` is declared before `owned`, and members are destroyed in reverse order, so the model
// always goes before the world it lives in.
class AppModelSettings : public testing::Test {
protected:
    // A started model with its first reading.
    // The settings file is left as it is without settings.
    AppModel& started(std::optional<Settings> settings = Settings()) {
        // With `std::nullopt` nothing is written, so the model starts on whatever file the test
        // placed beforehand.
        if (settings) world.writeSettings(*settings);
        owned = std::make_unique<AppModel>(false, world.services());
        // `EXPECT_TRUE` rather than `ASSERT_TRUE`, because gtest's `ASSERT_*` macros may only be
        // used in functions that return void.
        EXPECT_TRUE(startAndRead(*owned));
        return *owned;
    }
    // Writes the settings and builds the model without starting it, for tests that need no
    // reading.
    AppModel& made(Settings settings = Settings()) {
        world.writeSettings(settings);
        owned = std::make_unique<AppModel>(false, world.services());
        return *owned;
    }
    template <class F>
    void change(F&& edit) {
        // Each edit copies the current settings, changes the copy and assigns it back, so every
        // change goes through `setSettings` as a whole assignment.
        auto settings = owned->settings();
        edit(settings);
        owned->setSettings(settings);
    }
    Settings saved() const { return SettingsStore::read(world.settingsFile()); }
    // A file of profiles "Imported 0", "Imported 1", ..., exported by the model
    // from a list it then empties again.
    std::filesystem::path exportMany(int count) {
        // Profile i gets the percent i % 101, so the percentages run 0 to 100 and then wrap; for
        // example i = 150 gives 49.
        std::vector<Profile> many;
        for (int i = 0; i < count; ++i)
            many.push_back(
                {"m" + std::to_string(i), "Imported " + std::to_string(i), ProfileMode::fixed(i % 101), false});
        change([&](Settings& s) { s.customProfiles = many; });
        const auto file = world.root() / "many.json";
        // An empty optional means the export succeeded.
        EXPECT_EQ(owned->exportProfiles(file), std::nullopt);
        // Emptying the list again lets a following import start from nothing.
        change([](Settings& s) { s.customProfiles.clear(); });
        return file;
    }
    std::filesystem::file_time_type savedAt() const { return std::filesystem::last_write_time(world.settingsFile()); }

    ModelWorld world;
    std::unique_ptr<AppModel> owned;
};

TEST_F(AppModelSettings, AnUnchangedAssignmentDoesNothingAtAll) {
    auto& model = started();
    // With the file gone, any save would make it reappear.
    std::filesystem::remove(world.settingsFile());
    Announcements announced(model);
    // The helper's record is cleared so that any call made after the assignment shows an
    // evaluation ran.
    world.helper.clear();
    model.setSettings(model.settings());
    EXPECT_FALSE(std::filesystem::exists(world.settingsFile())) << "saved";
    EXPECT_EQ(announced.count(), 0);
    EXPECT_TRUE(world.helper.calls().empty()) << "evaluated";

    // By contrast, a real change is saved, and the status text follows the new menu bar choice.
    change([](Settings& s) { s.menuBar = MenuBarDisplay::rpm; });
    EXPECT_EQ(saved().menuBar, MenuBarDisplay::rpm);
    EXPECT_EQ(model.status().text(), model.menuBarText());
}

TEST_F(AppModelSettings, AnUnreadableFileIsKeptAsItWasBeforeTheFirstSave) {
    // Cut off in the middle of a write: every profile and rule is in it, but it is no JSON.
    const std::string bytes =
        R"({"chosenProfileID": "mine", "customProfiles": [{"builtIn": false, "id": "mine", "mode": {"fixed": )";
    // Written in binary so the later byte comparisons see exactly these bytes.
    std::ofstream(world.settingsFile(), std::ios::binary) << bytes;
    const auto copy = world.settingsFile().parent_path() / "settings.unreadable.json";
    // `std::nullopt` keeps the truncated file in place instead of writing fresh settings over it.
    auto& model = started(std::nullopt);
    // Unreadable settings fall back to the defaults, whose chosen profile is "system".
    EXPECT_EQ(model.settings().chosenProfileID, "system");
    EXPECT_EQ(read(world.settingsFile()), bytes) << "written at start";
    EXPECT_FALSE(std::filesystem::exists(copy));
    // Starting on an unreadable file records no error; the error is only recorded at the first
    // save.
    EXPECT_TRUE(world.events("error").empty());

    // The first save keeps the unreadable bytes in "settings.unreadable.json" beside the file,
    // writes the new settings, and records one error at the place "settings_read".
    change([](Settings& s) { s.menuBar = MenuBarDisplay::rpm; });
    EXPECT_EQ(read(copy), bytes);
    EXPECT_EQ(saved().menuBar, MenuBarDisplay::rpm);
    const auto errors = world.events("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["place"], "settings_read");

    // Once kept, the copy stays as it is and nothing more is said.
    change([](Settings& s) { s.menuBar = MenuBarDisplay::both; });
    EXPECT_EQ(read(copy), bytes);
    EXPECT_EQ(world.events("error").size(), 1u);
}

TEST_F(AppModelSettings, SettingsThatCannotBeSavedAreToldOnceWithTheirFolderUntilASaveWorks) {
    // No folder can be made where a file stands: every save fails, as without a home.
    const auto blocked = world.root() / "no home";
    // A regular file with this name blocks creating any folder below it, so every save under that
    // path fails.
    std::ofstream(blocked) << "in the way";
    auto services = world.services();
    services.settingsFile = blocked / "Morvane Fan Control" / "settings.json";
    owned = std::make_unique<AppModel>(false, services);
    ASSERT_TRUE(startAndRead(*owned));
    // `settingsUnsaved` stays empty until a save has failed.
    EXPECT_EQ(owned->settingsUnsaved(), std::nullopt) << "nothing failed yet";

    const Announcements announcements(*owned);
    change([](Settings& s) { s.onboardingDone = true; });
    // After a failed save, the reported value is the folder the settings belong in, not the file.
    EXPECT_EQ(owned->settingsUnsaved(), (blocked / "Morvane Fan Control").string());
    const int afterFirst = announcements.count();
    change([](Settings& s) { s.menuBar = MenuBarDisplay::rpm; });
    // Only one announcement follows, the one for the change itself; the repeated failure adds
    // none.
    EXPECT_EQ(announcements.count(), afterFirst + 1) << "a second failure tells nothing new";
    EXPECT_EQ(world.events("error").size(), 2u) << "each failed save is still recorded";

    // Removing the blocker lets the folders be made, so the next save succeeds and clears the
    // unsaved state.
    std::filesystem::remove(blocked);
    change([](Settings& s) { s.menuBar = MenuBarDisplay::both; });
    EXPECT_EQ(owned->settingsUnsaved(), std::nullopt);
    EXPECT_EQ(SettingsStore::read(blocked / "Morvane Fan Control" / "settings.json").menuBar, MenuBarDisplay::both);
}

TEST_F(AppModelSettings, TheStartRemovesWhatSavesCutShortByAKillLeftBesideTheFile) {
    // A leftover is named as the settings file plus a suffix, as an interrupted save would leave
    // beside it.
    const auto leftover = world.settingsFile().string() + ".Ab3dE9";
    std::ofstream(leftover) << "{\"cut";
    AppModel& model = made();
    // Building the model does not touch the leftover; only `start` removes it.
    EXPECT_TRUE(std::filesystem::exists(leftover)) << "made, the model may not be the one instance yet";
    model.start();
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(std::filesystem::exists(world.settingsFile()));
}

TEST_F(AppModelSettings, TelemetryConsentNeedsOnboarding) {
    auto& model = started();
    // Consent switched off and on before onboarding queues nothing and gives the updater no
    // install id.
    change([](Settings& s) { s.telemetry = false; });
    change([](Settings& s) { s.telemetry = true; });
    EXPECT_TRUE(world.telemetry->queuedEvents().empty()) << "consent without onboarding";
    EXPECT_TRUE(model.updater().installID().empty());
    EXPECT_TRUE(world.events("launch").empty());

    // Completing onboarding with consent already given hands the settings' install id to the
    // updater and records the launch event.
    change([](Settings& s) { s.onboardingDone = true; });
    EXPECT_EQ(model.updater().installID(), model.settings().installID);
    // The launch event at once, since the SMC is open, and queued for upload.
    ASSERT_EQ(world.events("launch").size(), 1u);
    const auto queued = world.telemetry->queuedEvents();
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back()["type"], "launch");

    // Withdrawing consent clears the updater's id and empties the upload queue.
    change([](Settings& s) { s.telemetry = false; });
    EXPECT_TRUE(model.updater().installID().empty());
    EXPECT_TRUE(world.telemetry->queuedEvents().empty());
}

TEST_F(AppModelSettings, OneThemeEventTenSecondsAfterTheLastChange) {
    auto& model = made();
    change([](Settings& s) {
        s.theme = AppTheme::ocean;
        s.appearance = AppAppearance::light;
    });
    // Theme and appearance changed in one assignment leave one pending call, not two.
    EXPECT_EQ(world.scheduler.waiting(), 1u) << "theme and appearance together apply the theme once";
    EXPECT_EQ(Theme::current(), AppTheme::ocean);
    // Ocean has no light variant, so a light appearance still resolves to dark.
    EXPECT_EQ(model.appearance(), Appearance::dark) << "ocean has no light variant";
    // Changes come at 0 s, 3 s and 6 s, and the event waits ten seconds after the last one, that
    // is until 16 s. At 15.9 s nothing is recorded; 0.1 s later exactly one event carries the last
    // theme and appearance.
    world.scheduler.advance(Seconds(3));
    change([](Settings& s) { s.theme = AppTheme::paper; });
    EXPECT_EQ(model.appearance(), Appearance::light);
    world.scheduler.advance(Seconds(3));
    change([](Settings& s) { s.theme = AppTheme::graphite; });
    world.scheduler.advance(Seconds(9.9));
    EXPECT_TRUE(world.events("theme").empty());
    world.scheduler.advance(Seconds(0.1));
    EXPECT_EQ(world.events("theme"), (std::vector<Json>{{{"theme", "graphite"}, {"appearance", "light"}}}));

    change([](Settings& s) { s.appearance = AppAppearance::system; });
    // With the system appearance, the model names none of its own.
    EXPECT_EQ(model.appearance(), std::nullopt);
    // The current theme is global, so it is reset for the tests that follow.
    Theme::setCurrent(AppTheme::morvane);
}

TEST_F(AppModelSettings, NotificationsAskForPermissionEachTimeTheyAreSwitchedOnAfterOnboarding) {
    made();
    struct Step {
        bool notifications, onboardingDone;
        int requests;
    };
    // The request counts add up: switching on before onboarding asks nothing, finishing onboarding
    // with notifications off asks nothing, and every switch-on after onboarding asks again (1,
    // then 2).
    for (const auto& [notifications, onboardingDone, requests] : std::vector<Step>{{false, false, 0},
                                                                                   {true, false, 0},
                                                                                   {false, true, 0},
                                                                                   {true, true, 1},
                                                                                   {false, true, 1},
                                                                                   {true, true, 2}}) {
        change([&](Settings& s) {
            s.notifications = notifications;
            s.onboardingDone = onboardingDone;
        });
        EXPECT_EQ(world.center->requests, requests) << notifications << onboardingDone;
    }
}

TEST_F(AppModelSettings, TheHotKeyLanguageAndUpdaterFollowTheirSwitches) {
    auto& model = started();
    ASSERT_NE(model.hotKey(), nullptr);
    change([](Settings& s) { s.hotKeyEnabled = false; });
    EXPECT_EQ(model.hotKey(), nullptr);
    change([](Settings& s) { s.hotKeyEnabled = true; });
    EXPECT_NE(model.hotKey(), nullptr);

    change([](Settings& s) { s.language = "de"; });
    // The language is global state; resetting it on the next line leaves the default for other
    // tests.
    EXPECT_EQ(L10n::current(), "de");
    change([](Settings& s) { s.language.reset(); });

    change([](Settings& s) { s.autoUpdate = false; });
    EXPECT_FALSE(model.updater().autoInstall());
}

TEST_F(AppModelSettings, ReasonTexts) {
    Settings settings;
    // Rules are enabled, with a power rule for "cool" and one app rule for "max"; the assertions
    // show the power rule is the active reason with these inputs.
    settings.rules.enabled = true;
    settings.rules.onPower = "cool";
    settings.rules.apps = {{"com.apple.Safari", "Safari", "max"}};
    auto& model = made(settings);
    // `evaluate` is called directly, since a made model is not started.
    model.evaluate();
    EXPECT_EQ(model.activeReason(), ProfileRules::Reason::power());
    EXPECT_EQ(model.reasonText(), L10n::text("reason.power"));
    // Without the power rule no reason remains, and the active profile falls back to "system".
    change([](Settings& s) { s.rules.onPower.reset(); });
    EXPECT_EQ(model.reasonText(), std::nullopt);
    EXPECT_EQ(model.activeProfileID(), "system");
}

TEST_F(AppModelSettings, ChoosingAndCycling) {
    auto& model = made();
    struct Case {
        std::vector<Profile> customs;
        std::string chosen, next;
    };
    // The built-ins come first and the customs after them: "max" wraps to "system" with no customs
    // but moves on to "a" with them, and the last custom "b" wraps to "system". An unknown id is
    // left as it is.
    for (const auto& [customs, chosen, next] : std::vector<Case>{
             {{}, "max", "system"},
             {{}, "system", "balanced"},
             {{custom("a"), custom("b")}, "max", "a"},
             {{custom("a"), custom("b")}, "b", "system"},
             {{}, "gone", "gone"},  // an unknown id: nothing
         }) {
        change([&](Settings& s) {
            s.customProfiles = customs;
            s.chosenProfileID = chosen;
        });
        model.cycleProfile();
        EXPECT_EQ(model.settings().chosenProfileID, next) << chosen;
    }

    // Every `choose` records a profile event, even a repeated choice; a custom profile is recorded
    // as "custom", not by its id.
    const auto before = world.events("profile").size();
    model.choose("cool");
    model.choose("cool");
    change([](Settings& s) { s.customProfiles = {custom("mine")}; });
    model.choose("mine");
    const auto events = world.events("profile");
    ASSERT_EQ(events.size(), before + 3);
    EXPECT_EQ(events[before], (Json{{"id", "cool"}}));
    EXPECT_EQ(events[before + 1], (Json{{"id", "cool"}}));
    EXPECT_EQ(events[before + 2], (Json{{"id", "custom"}}));
    // Choosing also saves the chosen id.
    EXPECT_EQ(saved().chosenProfileID, "mine");
}

TEST_F(AppModelSettings, DuplicatesAreCustomCopiesAtTheEnd) {
    auto& model = made();
    change([](Settings& s) { s.customProfiles = {{"mine", "Mine", ProfileMode::fixed(40), false}}; });

    // Each duplicate is appended after the existing "mine", so the three copies sit at indices 1
    // to 3, in the order they were made.
    const auto fromSystem = model.duplicate(BuiltInProfiles::system());
    const auto fromMax = model.duplicate(BuiltInProfiles::max());
    const auto fromMine = model.duplicate(model.profile("mine"));
    const auto& list = model.settings().customProfiles;
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].id, fromSystem);
    EXPECT_EQ(list[2].id, fromMax);
    EXPECT_EQ(list[3].id, fromMine);
    for (const auto& copy : {list[1], list[2], list[3]}) {
        EXPECT_TRUE(lowercaseUUID(copy.id)) << copy.id;
        EXPECT_FALSE(copy.builtIn);
    }
    // A copy of a built-in takes its mode; the system profile's mode is this curve on the hottest
    // sensor.
    EXPECT_EQ(list[1].mode, ProfileMode::curve(FanCurve(SensorGroup::hottest, {{55, 0}, {75, 50}, {90, 100}}, 3)));
    // Copies of built-ins and of custom profiles use different text keys, the first with the
    // built-in's display name.
    EXPECT_EQ(list[1].name, L10n::text("profile.copyOfBuiltIn", {{"name", BuiltInProfiles::system().displayName()}}));
    EXPECT_EQ(list[2].mode, ProfileMode::fixed(100));
    EXPECT_EQ(list[2].name, L10n::text("profile.copyOfBuiltIn", {{"name", BuiltInProfiles::max().displayName()}}));
    EXPECT_EQ(list[3].mode, ProfileMode::fixed(40));
    EXPECT_EQ(list[3].name, L10n::text("profile.copy", {{"name", "Mine"}}));
    EXPECT_EQ(saved().customProfiles, list);
}

TEST_F(AppModelSettings, UpdateReplacesOnlyACustomProfileInPlace) {
    auto& model = made();
    change([](Settings& s) { s.customProfiles = {custom("a"), custom("b")}; });
    const auto before = model.settings();

    auto builtIn = BuiltInProfiles::cool();
    builtIn.name = "Changed";
    // A built-in, an unknown id, and a non-built-in profile carrying a built-in's id are all
    // ignored, so the settings stay equal to `before`.
    model.update(builtIn);
    model.update(custom("unknown", 70));
    auto copyOfBuiltIn = BuiltInProfiles::cool();
    copyOfBuiltIn.builtIn = false;  // a custom profile that claims a built-in id is not among the customs
    model.update(copyOfBuiltIn);
    EXPECT_EQ(model.settings(), before);

    // A known custom id is replaced in its place; the order a, b is kept.
    model.update(custom("a", 75));
    EXPECT_EQ(model.settings().customProfiles, (std::vector<Profile>{custom("a", 75), custom("b")}));
    EXPECT_EQ(model.profile("a").mode, ProfileMode::fixed(75));
}

TEST_F(AppModelSettings, DeletingRemovesEveryReference) {
    auto& model = made();
    change([](Settings& s) {
        s.customProfiles = {custom("a"), custom("b")};
        s.chosenProfileID = "a";
        // "a" is chosen, used by both the power and the battery rule, and used by two of the three
        // app rules.
        s.rules = {true, "a", "a", {{"x", "X", "a"}, {"y", "Y", "b"}, {"z", "Z", "a"}}};
    });
    // Deleting clears each use of "a": the choice falls back to "system", its app rules and power
    // and battery rules go, and the enabled switch stays on.
    model.deleteProfile("a");
    const auto& s = model.settings();
    EXPECT_EQ(s.customProfiles, (std::vector<Profile>{custom("b")}));
    EXPECT_EQ(s.chosenProfileID, "system");
    EXPECT_EQ(s.rules.apps, (std::vector<ProfileRules::AppRule>{{"y", "Y", "b"}}));
    EXPECT_EQ(s.rules.onPower, std::nullopt);
    EXPECT_EQ(s.rules.onBattery, std::nullopt);
    EXPECT_TRUE(s.rules.enabled);
    EXPECT_EQ(saved(), s);

    // An unknown id changes nothing and saves nothing.
    std::filesystem::remove(world.settingsFile());
    model.deleteProfile("nothing");
    EXPECT_FALSE(std::filesystem::exists(world.settingsFile()));
    // Looking up a deleted id gives the system profile.
    EXPECT_EQ(model.profile("a").id, "system") << "a deleted profile looks up as the system profile";
}

TEST_F(AppModelSettings, ExportThenImportAddsNewProfilesEachTime) {
    auto& model = made();
    const std::vector<Profile> mine{
        custom("a", 10), {"b", "Curve", BuiltInProfiles::balanced().mode, false}, custom("c", 90)};
    change([&](Settings& s) { s.customProfiles = mine; });
    const auto file = world.root() / "out" / "profiles.json";
    // The "out" folder does not exist beforehand, yet the export succeeds.
    ASSERT_EQ(model.exportProfiles(file), std::nullopt);

    const auto text = read(file);
    // The export starts with a fixed header and two-space indentation, and its profile keys appear
    // in alphabetical order: builtIn, id, mode, name.
    EXPECT_TRUE(text.starts_with("{\n  \"app\": \"Morvane Fan Control\",\n  \"format\": 1,\n  \"profiles\": [\n"))
        << text;
    EXPECT_LT(text.find("\"builtIn\""), text.find("\"id\""));
    EXPECT_LT(text.find("\"id\""), text.find("\"mode\""));
    EXPECT_LT(text.find("\"mode\""), text.find("\"name\""));

    change([](Settings& s) { s.customProfiles.clear(); });
    // Importing the same file twice appends three new profiles each time with fresh ids; round 2
    // fills indices 3 to 5.
    for (int round = 1; round <= 2; ++round) {
        const auto result = model.importProfiles(file);
        ASSERT_EQ(result.error, std::nullopt);
        EXPECT_EQ(result.imported, 3);
        const auto& list = model.settings().customProfiles;
        ASSERT_EQ(list.size(), 3u * round);
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& imported = list[3 * (round - 1) + i];
            EXPECT_TRUE(lowercaseUUID(imported.id));
            EXPECT_EQ(imported.name, mine[i].name);
            EXPECT_EQ(imported.mode, mine[i].mode);
        }
    }
    EXPECT_EQ(saved().customProfiles.size(), 6u);
}

TEST_F(AppModelSettings, AnImportThatCannotBeReadAddsNothing) {
    auto& model = made();
    change([](Settings& s) { s.customProfiles = {custom("a")}; });
    const auto before = model.settings();
    struct Case {
        std::string name, content;
    };
    // Each case fails as a whole; in "one bad profile" the valid first profile is not kept either.
    for (
        const auto& [name, content] : std::vector<Case>{
            {"not json", "{"},
            {"no format", R"({"app":"x","profiles":[]})"},
            {"one bad profile",
             R"({"app":"x","format":1,"profiles":[{"id":"a","name":"A","mode":{"fixed":{"percent":5}},"builtIn":false},{"id":"b"}]})"},
            {"an array", "[]"},
            {"empty", ""},
        }) {
        const auto file = world.root() / "broken.json";
        std::ofstream(file) << content;
        const auto result = model.importProfiles(file);
        EXPECT_TRUE(result.error) << name;
        EXPECT_EQ(result.imported, 0) << name;
        EXPECT_EQ(model.settings(), before) << name;
    }
    // A file that does not exist is also an error.
    EXPECT_TRUE(model.importProfiles(world.root() / "missing.json").error);
    // Another application's file of another format is fine when its profiles decode.
    const auto other = world.root() / "other.json";
    // The app name and format are not checked; the profile is imported, but as a custom profile
    // with a new id.
    std::ofstream(other)
        << R"({"app":"Other","format":2,"profiles":[{"id":"a","name":"A","mode":{"system":{}},"builtIn":true}]})";
    const auto result = model.importProfiles(other);
    EXPECT_EQ(result.imported, 1);
    EXPECT_FALSE(model.settings().customProfiles.back().builtIn);
    EXPECT_NE(model.settings().customProfiles.back().id, "a");
}

TEST_F(AppModelSettings, ImportingTwoThousandProfilesAppendsEveryOneInOrderWithNewIds) {
    auto& model = made();
    constexpr int count = 2000;
    // `exportMany` leaves the list empty, and "kept" is then set as its only entry.
    const auto file = exportMany(count);
    change([](Settings& s) { s.customProfiles = {custom("kept")}; });

    const auto result = model.importProfiles(file);
    ASSERT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.imported, count);
    const auto& list = model.settings().customProfiles;
    ASSERT_EQ(list.size(), std::size_t(count) + 1);
    EXPECT_EQ(list.front(), custom("kept"));
    std::set<std::string> ids{"kept"};
    for (int i = 0; i < count; ++i) {
        const auto& imported = list[std::size_t(i) + 1];
        EXPECT_EQ(imported.name, "Imported " + std::to_string(i));
        EXPECT_EQ(imported.mode, ProfileMode::fixed(i % 101));
        EXPECT_FALSE(imported.builtIn);
        EXPECT_TRUE(lowercaseUUID(imported.id)) << imported.id;
        ids.insert(imported.id);
    }
    // The set holds "kept" and every imported id, so its size equals the list's 2001 only if all
    // the ids differ.
    EXPECT_EQ(ids.size(), list.size()) << "every id is new";
    EXPECT_EQ(saved(), model.settings());
    EXPECT_FALSE(std::filesystem::exists(SettingsStore::previousCopy(world.settingsFile())))
        << "the import's end flushed the file";
}

// A quit asked while an import runs stops it between two appends: what was
// appended is kept and saved, nothing after it is appended.
TEST_F(AppModelSettings, AQuitAskedDuringAnImportStopsItBetweenTwoAppends) {
    auto& model = made();
    const auto file = exportMany(300);
    // The quit arrives once the fortieth profile is in.
    model.setQuitAsked([&] { return model.settings().customProfiles.size() >= 40; });

    const auto result = model.importProfiles(file);
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.imported, 40);
    ASSERT_EQ(model.settings().customProfiles.size(), 40u);
    EXPECT_EQ(model.settings().customProfiles.back().name, "Imported 39");
    EXPECT_EQ(saved(), model.settings());

    // A quit already waiting appends nothing.
    EXPECT_EQ(model.importProfiles(file).imported, 0);
    EXPECT_EQ(model.settings().customProfiles.size(), 40u);
}

// Saves that fail partway through an import (the file may grow no more) leave
// the file as the last save that succeeded: whole, with every profile stored
// before; the profiles stay in memory and the next save stores them all.
TEST_F(AppModelSettings, SavesFailingDuringAnImportLoseNothingAlreadyStored) {
    auto& model = made();
    const auto file = exportMany(300);
    change([](Settings& s) { s.customProfiles = {custom("kept")}; });
    // `before` is the file size with one profile stored, the base for the size limit.
    const auto before = std::filesystem::file_size(world.settingsFile());

    // `RLIMIT_FSIZE` caps how large the process may make a file; writing past it fails and raises
    // `SIGXFSZ`, which is ignored here so the process is not killed and the write returns an error
    // instead.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit full = limit;
    limit.rlim_cur = before + 4000;  // some twenty more profiles, not three hundred
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto result = model.importProfiles(file);
    ::setrlimit(RLIMIT_FSIZE, &full);
    std::signal(SIGXFSZ, oldHandler);

    // All 300 are imported into memory even though later saves failed.
    EXPECT_EQ(result.imported, 300);
    ASSERT_EQ(model.settings().customProfiles.size(), 301u);
    std::string bytes = read(world.settingsFile());
    // With exceptions off, a parse error gives a discarded value, not an object, so `is_object`
    // shows the file is whole.
    const auto json = Json::parse(bytes, nullptr, false);
    ASSERT_TRUE(json.is_object()) << "the file is whole";
    const auto stored = saved().customProfiles;
    // Between 2 and 300 stored profiles means some saves during the import succeeded and later
    // ones failed.
    ASSERT_GE(stored.size(), 2u);
    ASSERT_LT(stored.size(), 301u);
    // What is stored is an exact prefix of the list in memory.
    for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i], model.settings().customProfiles[i]) << i;
    EXPECT_FALSE(world.events("error").empty());
    EXPECT_EQ(world.events("error").back().value("place", ""), "settings_save");

    // With the limit lifted, the save that `choose` makes stores the whole list.
    model.choose("cool");
    EXPECT_EQ(saved(), model.settings());
}

TEST_F(AppModelSettings, ExportFailuresAreReported) {
    auto& model = made();
    const auto blocker = world.root() / "file";
    std::ofstream(blocker) << "x";
    // A file standing where the folder should be makes the export fail; a value in the result
    // means an error was reported.
    EXPECT_TRUE(model.exportProfiles(blocker / "profiles.json").has_value());
}

}  // namespace
}  // namespace morvane::modeltest
