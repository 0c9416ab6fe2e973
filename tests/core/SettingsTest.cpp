/*
 * Tests the settings record. Decoding falls back key by key, and entries it cannot decode are kept
 * in unread and written back on the next save. SettingsStore saves pretty, key-sorted JSON and
 * reads it back equal. It says why a file could not be used, keeps one copy of an unreadable file,
 * and reports a failed save to telemetry once without changing the record. The profile export file
 * is checked too, and it is read strictly, unlike settings.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/settings/ProfileExport.h"
#include "MorvaneFanControl/core/settings/SettingsStore.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

// A custom (not built-in) profile with a fixed fan percentage.
Profile custom(std::string id, std::string name, double percent) {
    return Profile{std::move(id), std::move(name), ProfileMode::fixed(percent), false};
}

// The profile as the settings file encodes it, through its own JSON conversion.
Json profileJson(const Profile& profile) { return Json(profile); }

// Binary mode, so the bytes come back exactly as written.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every object's keys, in the order they stand in the text.
void expectSortedKeys(const std::string& text) {
    // Parse keeping the written order, then compare each object's key order.
    const auto ordered = nlohmann::ordered_json::parse(text);
    // A std::function rather than a bare lambda, so the check can call itself on nested values;
    // arrays are walked for the objects inside them.
    std::function<void(const nlohmann::ordered_json&)> check = [&](const nlohmann::ordered_json& value) {
        if (value.is_object()) {
            std::vector<std::string> keys;
            for (const auto& [key, element] : value.items()) {
                keys.push_back(key);
                check(element);
            }
            // std::string order, so a key sorts before every longer key it starts.
            EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << value.dump();
        } else if (value.is_array()) {
            for (const auto& element : value) check(element);
        }
    };
    check(ordered);
}

TEST(Settings, DefaultsAndAFreshLowercaseInstallIDEachTime) {
    const Settings a, b;
    EXPECT_TRUE(a.customProfiles.empty());
    EXPECT_EQ(a.chosenProfileID, "system");
    EXPECT_EQ(a.rules, ProfileRules{});
    EXPECT_EQ(a.menuBar, MenuBarDisplay::temperature);
    EXPECT_EQ(a.menuBarSensor, SensorGroup::hottest);
    EXPECT_TRUE(a.telemetry && a.hotKeyEnabled && a.autoUpdate && a.notifications);
    EXPECT_FALSE(a.onboardingDone || a.acceptedTerms);
    EXPECT_EQ(a.language, std::nullopt);
    EXPECT_EQ(a.theme, AppTheme::morvane);
    EXPECT_EQ(a.appearance, AppAppearance::system);
    // Lowercase hex in the 8-4-4-4-12 grouping, 36 characters with hyphens.
    EXPECT_TRUE(
        std::regex_match(a.installID, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << a.installID;
    EXPECT_NE(a.installID, b.installID);
    // Two defaults differ only by their install IDs, and that is enough for inequality.
    EXPECT_NE(a, b);
}

TEST(Settings, EqualityIsOrderSensitiveOverProfiles) {
    Settings a;
    a.customProfiles = {custom("x", "X", 10), custom("y", "Y", 20)};
    Settings b = a;
    EXPECT_EQ(a, b);
    // The same profiles in another order are not equal.
    std::swap(b.customProfiles[0], b.customProfiles[1]);
    EXPECT_NE(a, b);
    b = a;
    b.language = "pl";
    EXPECT_NE(a, b);
}

TEST(Settings, TolerantDecodingKeyByKey) {
    const auto good = custom("9f0c0c8e-0000-4000-8000-000000000001", "Desk", 40);
    const auto quiet = custom("quiet", "Mine", 30);  // a custom profile keeps its own id
    struct Case {
        const char* what;
        Json json;
        std::function<void(const Settings&)> expect;
    };
    const Case cases[] = {
        {"empty object", Json::object(),
         [](const Settings& s) {
             Settings defaults;
             // Every Settings draws a fresh install ID, so the defaults take the decoded one
             // before comparing.
             defaults.installID = s.installID;
             EXPECT_EQ(s, defaults);
             EXPECT_EQ(s.installID.size(), 36u);
         }},
        {"legacy ids",
         {{"chosenProfileID", "quiet"},
          {"customProfiles", {profileJson(quiet)}},
          {"rules",
           {{"enabled", true},
            {"onPower", "quiet"},
            {"onBattery", "quiet"},
            {"apps", {{{"bundleID", "a.b"}, {"appName", "A"}, {"profileID", "quiet"}}}}}}},
         [&](const Settings& s) {
             // The legacy id "quiet" maps to "balanced" wherever it names the chosen profile or a
             // rule's profile, yet the custom profile with that id keeps it.
             EXPECT_EQ(s.chosenProfileID, "balanced");
             EXPECT_EQ(s.rules.onPower, "balanced");
             EXPECT_EQ(s.rules.onBattery, "balanced");
             ASSERT_EQ(s.rules.apps.size(), 1u);
             EXPECT_EQ(s.rules.apps[0], (ProfileRules::AppRule{"a.b", "A", "balanced"}));
             EXPECT_TRUE(s.rules.enabled);
             EXPECT_EQ(s.customProfiles, std::vector<Profile>{quiet});
         }},
        {"wrong types fall back one by one",
         {{"menuBar", "clock"},
          {"telemetry", "no"},
          {"theme", 3},
          {"menuBarSensor", "gpu"},
          {"hotKeyEnabled", false},
          {"language", nullptr},
          {"installID", 7},
          {"unknownKey", true},
          {"rules", "off"},
          {"appearance", "dark"}},
         [](const Settings& s) {
             EXPECT_EQ(s.menuBar, MenuBarDisplay::temperature);
             // A wrong type falls back to the default rather than to a reading of the value.
             EXPECT_TRUE(s.telemetry);  // the default, not false
             EXPECT_EQ(s.theme, AppTheme::morvane);
             // "gpu" and "dark" are valid values, so they are taken even though keys around them
             // are bad.
             EXPECT_EQ(s.menuBarSensor, SensorGroup::gpu);
             EXPECT_FALSE(s.hotKeyEnabled);
             EXPECT_EQ(s.language, std::nullopt);
             // A number for installID is ignored, and a fresh ID serves.
             EXPECT_EQ(s.installID.size(), 36u);
             // A string for rules gives the default rules, and so does an unknown key anywhere in
             // the object.
             EXPECT_EQ(s.rules, ProfileRules{});
             EXPECT_EQ(s.appearance, AppAppearance::dark);
         }},
        {"one bad profile among good ones",
         {{"customProfiles",
           {profileJson(good),
            {{"id", "broken"}, {"name", "Broken"}, {"mode", {{"turbo", {}}}}, {"builtIn", false}},
            profileJson(quiet)}},
          {"language", "pl"}},
         [&](const Settings& s) {
             // The profile with an unknown mode drops out of customProfiles; the good ones keep
             // their order, and the bad one waits in unread.
             EXPECT_EQ(s.customProfiles, (std::vector<Profile>{good, quiet}));
             ASSERT_EQ(s.unread.profiles.size(), 1u);
             EXPECT_EQ(s.unread.profiles[0]["id"], "broken");
             EXPECT_EQ(s.language, "pl");
         }},
        {"rules with a wrong field are the default rules",
         {{"rules", {{"enabled", "yes"}, {"onPower", "max"}, {"apps", Json::array()}}}},
         [](const Settings& s) { EXPECT_EQ(s.rules, ProfileRules{}); }},
        {"rules without their list are the default rules",
         {{"rules", {{"enabled", true}, {"onBattery", "max"}}}},
         [](const Settings& s) {
             EXPECT_EQ(s.rules, ProfileRules{});
             // With no apps list there are no unread rules to keep either.
             EXPECT_TRUE(s.unread.appRules.empty());
         }},
        {"one bad application rule among good ones",
         {{"rules",
           {{"enabled", true},
            {"apps", {{{"bundleID", "a.b"}, {"appName", "A"}, {"profileID", "max"}}, {{"bundleID", 5}}}}}}},
         [](const Settings& s) {
             EXPECT_TRUE(s.rules.enabled);
             EXPECT_EQ(s.rules.apps, (std::vector<ProfileRules::AppRule>{{"a.b", "A", "max"}}));
             // A bad application rule drops out alone, the good ones stay, and it is kept in
             // unread.appRules.
             EXPECT_EQ(s.unread.appRules.size(), 1u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.expect(Settings::decode(c.json));
    }
    // Only a top level that is not an object throws; everything inside falls back.
    EXPECT_THROW(Settings::decode(Json::array()), DecodeError);
}

// Each test gets its own temporary folder, removed afterwards; neither the settings file nor its
// folder exists at the start.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString();
        file = root / "Morvane Fan Control" / "settings.json";
    }

    // A new Telemetry on each call, rooted in the temporary folder, so each probe sees only its
    // own events.
    std::unique_ptr<Telemetry> telemetry() {
        Telemetry::Options options;  // never uploads: consent stays off
        options.home = root;
        return std::make_unique<Telemetry>(std::move(options));
    }

    QTemporaryDir dir;
    fs::path root;
    fs::path file;
};

TEST_F(SettingsStoreTest, FileLivesInTheUsersDataFolder) {
    // The path follows XDG_DATA_HOME, which the test environment is expected to set.
    const fs::path data = std::getenv("XDG_DATA_HOME");
    EXPECT_EQ(SettingsStore::file(), data / "Morvane Fan Control" / "settings.json");
}

TEST_F(SettingsStoreTest, SavedFileHasSortedKeysAndReadsBackEqual) {
    Settings settings;
    Profile curve{"c1", "Curve", ProfileMode::curve(FanCurve{SensorGroup::cpu, {{40, 10}, {80, 90}}, 3}), false};
    settings.customProfiles = {curve, custom("c2", "Fixed", 55)};
    settings.rules = ProfileRules{true, "balanced", std::nullopt, {{"com.x", "X", "c1"}}};
    settings.theme = AppTheme::paper;
    auto probe = telemetry();
    SettingsStore::save(settings, file, *probe);

    const auto text = contents(file);
    expectSortedKeys(text);
    // Two-space indentation before a top-level key shows the file is pretty-printed.
    EXPECT_NE(text.find("\n  \"acceptedTerms\""), std::string::npos);  // pretty
    // An unset language is left out of the file, not written as null.
    EXPECT_EQ(text.find("\"language\""), std::string::npos);           // none is left out
    EXPECT_EQ(SettingsStore::read(file), settings);
    // A save that succeeds reports nothing.
    EXPECT_TRUE(probe->recentEvents().empty());

    settings.language = "ja";
    // Saving again over an existing file updates it.
    SettingsStore::save(settings, file, *probe);
    EXPECT_EQ(SettingsStore::read(file).language, "ja");
}

TEST_F(SettingsStoreTest, UnreadableEntriesSurviveTheNextSave) {
    const Json broken = {
        {"id", "broken"}, {"name", "From a newer version"}, {"mode", {{"turbo", {}}}}, {"builtIn", false}};
    const Json badRule = {{"bundleID", "x"}};
    fs::create_directories(file.parent_path());
    std::ofstream(file) << Json{{"customProfiles", {profileJson(custom("g", "Good", 20)), broken}},
                                {"rules", {{"enabled", true}, {"apps", {badRule}}}}}
                               .dump();
    auto settings = SettingsStore::read(file);
    ASSERT_EQ(settings.customProfiles.size(), 1u);
    settings.customProfiles.push_back(custom("n", "New", 70));
    auto probe = telemetry();
    SettingsStore::save(settings, file, *probe);

    const auto saved = Json::parse(contents(file));
    ASSERT_EQ(saved["customProfiles"].size(), 3u);
    // Unread profiles are written after the current ones: "g", then "n", then the broken one.
    EXPECT_EQ(saved["customProfiles"][2], broken);
    // With no good rules, the list in the file holds only the kept bad one.
    EXPECT_EQ(saved["rules"]["apps"], Json::array({badRule}));
    const auto again = SettingsStore::read(file);
    EXPECT_EQ(again.customProfiles.size(), 2u);
    // Reading back finds the same split again, so the broken entry is neither lost nor doubled.
    EXPECT_EQ(again.unread.profiles.size(), 1u);
}

TEST_F(SettingsStoreTest, NotAnObjectOrNotJsonGivesTheDefaultsAndSaysWhy) {
    fs::create_directories(file.parent_path());
    struct Case {
        const char* text;
        std::optional<std::string> why;
    };
    for (const auto& [text, why] : std::vector<Case>{{"[]", "is not a JSON object"},
                                                     {"\"text\"", "is not a JSON object"},
                                                     {"{\"menuBar\": ", "is not JSON"},
                                                     {"{\"telemetry\": NaN}", "is not JSON"},
                                                     {"1e999", "is not JSON"},
                                                     {"{\"telemetry\": 1e999}", "is not JSON"},
                                                     {"", "is empty"},
                                                     {"{}", std::nullopt}}) {
        std::ofstream(file, std::ios::trunc) << text;
        Settings defaults;
        auto read = SettingsStore::load(file);
        // The install ID is taken from the read, since every default draws a fresh one.
        defaults.installID = read.settings.installID;
        EXPECT_EQ(read.settings, defaults) << text;
        EXPECT_EQ(read.unreadable, why) << text;
    }
    const auto missing = SettingsStore::load(root / "missing.json");
    EXPECT_EQ(missing.settings.chosenProfileID, "system");
    // A missing file is no error: the defaults serve with no reason given.
    EXPECT_EQ(missing.unreadable, std::nullopt) << "a first start has nothing to keep";
    // Root reads a file whatever its permissions, so the case is skipped there.
    if (::geteuid() != 0) {
        fs::permissions(file, fs::perms::none);
        EXPECT_NE(SettingsStore::load(file).unreadable, std::nullopt);
    }
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsKeptBesideItAsTheNewestCopy) {
    fs::create_directories(file.parent_path());
    const auto copy = file.parent_path() / "settings.unreadable.json";
    EXPECT_EQ(SettingsStore::unreadableCopy(file), copy);
    auto probe = telemetry();

    std::ofstream(file, std::ios::binary) << "older";
    ASSERT_TRUE(SettingsStore::keepUnreadable(file, "is not JSON", *probe));
    // The 0xff byte is not valid UTF-8; the copy must still come out byte for byte.
    const std::string bytes = "{\"customProfiles\": [{\"id\": \"mine\", \"na\xffme";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_TRUE(SettingsStore::keepUnreadable(file, "is not JSON", *probe));
    EXPECT_EQ(contents(copy), bytes) << "one copy, the newest";
    EXPECT_EQ(contents(file), bytes) << "the file itself stays for the save to replace";
    // Only the file and one copy: the second keep replaced the first copy instead of adding
    // another.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 2);

    const auto events = probe->recentEvents();
    // One event for each of the two keeps.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["type"], "error");
    EXPECT_EQ(events[1]["data"]["place"], "settings_read");
    EXPECT_EQ(events[1]["data"]["message"],
              "settings.json is not JSON; kept as settings.unreadable.json before the defaults replace it");

    // Nothing to keep where the copy cannot go: the file must not be written over.
    fs::remove(copy);
    // A folder where the copy goes makes the keep fail.
    fs::create_directories(copy / "in the way");
    EXPECT_FALSE(SettingsStore::keepUnreadable(file, "is not JSON", *probe));
    EXPECT_EQ(contents(file), bytes);
}

TEST_F(SettingsStoreTest, UnwritableFolderGivesOneTelemetryErrorAndLosesNothing) {
    // A file where the settings folder belongs: the folder cannot be made.
    std::ofstream(file.parent_path()) << "in the way";
    Settings settings;
    settings.customProfiles = {custom("a", "A", 33)};
    const auto before = settings;
    auto probe = telemetry();
    SettingsStore::save(settings, file, *probe);

    const auto events = probe->recentEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["type"], "error");
    EXPECT_EQ(events[0]["data"]["place"], "settings_save");
    const auto message = events[0]["data"]["message"].get<std::string>();
    EXPECT_FALSE(message.empty());
    // The message is bounded to 500 characters.
    EXPECT_LE(message.size(), 500u);
    EXPECT_EQ(message.find(root.string()), std::string::npos) << message;  // the home shows as "~"
    // A failed save leaves the in-memory record unchanged.
    EXPECT_EQ(settings, before);

    // The next save writes the record in full.
    fs::remove(file.parent_path());
    SettingsStore::save(settings, file, *probe);
    EXPECT_EQ(SettingsStore::read(file), settings);
    // The later save succeeds without a new event: the count stays at the one from the failure.
    EXPECT_EQ(probe->recentEvents().size(), 1u);
}

TEST(ProfileExport, StrictReadingOfTheExportFile) {
    const ProfileExport file{"Morvane Fan Control", 1, {custom("a", "A", 10)}};
    const Json json = file;
    // The encoding has exactly the keys app, format and profiles.
    EXPECT_EQ(json,
              (Json{{"app", "Morvane Fan Control"}, {"format", 1}, {"profiles", {profileJson(file.profiles[0])}}}));
    EXPECT_EQ(json.get<ProfileExport>(), file);

    // Another application and format 2 are accepted when the profiles decode.
    const Json other = {{"app", "Other"}, {"format", 2}, {"profiles", {profileJson(file.profiles[0])}}};
    // app and format are not held to this application's own values.
    EXPECT_EQ(other.get<ProfileExport>().app, "Other");

    Json missingFormat = json;
    missingFormat.erase("format");
    Json badProfile = json;
    badProfile["profiles"].push_back({{"id", "b"}});
    Json stringFormat = json;
    stringFormat["format"] = "1";
    // A missing format, a profile lacking its fields, a format given as a string, or a top level
    // that is not an object all throw, with no fallback per key as in Settings::decode.
    for (const auto& bad : {missingFormat, badProfile, stringFormat, Json::array()}) {
        EXPECT_THROW(bad.get<ProfileExport>(), DecodeError) << bad.dump();
    }
}

}  // namespace

}  // namespace morvane
