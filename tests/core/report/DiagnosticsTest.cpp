/*
 * Checks the diagnostics JSON that Reporter::diagnostics builds from ReportInputs and the
 * fixture's context, one section per test: fans, sensors and groups, profile, helper, home-folder
 * masking, app, rules, settings, recent events and helper log, and then Reporter::pretty. Each
 * test sets only the inputs its section reads, on top of the defaults from this fixture and
 * ReportFixture. It then compares that section, or one key of it, with an exact expected value.
 */
#include <gtest/gtest.h>

#include "Quellis/l10n/L10n.h"
#include "Quellis/profiles/BuiltInProfiles.h"
#include "Quellis/support/IsoDate.h"
#include "ReportFixture.h"

namespace morvane {

namespace {

using Reporter::ReportInputs;

class DiagnosticsTest : public ::testing::Test, protected ReportFixture {
protected:
    DiagnosticsTest() {
        // A built-in fixed profile, so tests that never touch the profile section still pass a
        // complete active profile whose id matches the chosen one.
        inputs.activeProfile = Profile{"balanced", "Balanced", ProfileMode::fixed(40), true};
        inputs.settings.chosenProfileID = "balanced";
    }

    Json diagnostics() const { return Reporter::diagnostics(inputs, context); }

    // Only id, group and celsius are set; the other reading fields keep their defaults because the
    // sensor and group sections read nothing else.
    static SensorReading reading(std::string id, SensorGroup group, double celsius) {
        SensorReading r;
        r.id = std::move(id);
        r.group = group;
        r.celsius = celsius;
        return r;
    }

    ReportInputs inputs;
};

TEST_F(DiagnosticsTest, FanValuesDropTheirFractionAndTemperaturesKeepOneDecimal) {
    // Fan numbers lose their fraction toward zero: 1234.9 gives 1234, 5779.5 gives 5779 and -0.5
    // gives 0. Temperatures are rounded to one decimal with halves away from zero, so -3.25 gives
    // -3.3.
    inputs.fans = {FanState{0, 1234.9, 1200.99, 5779.5, 2000.5, false}, FanState{1, -0.5, 0, 6000, 0, true}};
    inputs.snapshot.readings = {reading("Tp01", SensorGroup::cpu, 47.25), reading("Tp05", SensorGroup::cpu, 47.24),
                                reading("Tg0f", SensorGroup::gpu, -3.25), reading("Tp01", SensorGroup::cpu, 51.05),
                                reading("TB0T", SensorGroup::battery, 30.0)};
    const auto json = diagnostics();
    EXPECT_EQ(json["fans"], Json::parse(R"([
        {"index":0,"rpm":1234,"min":1200,"max":5779,"target":2000,"manual":false},
        {"index":1,"rpm":0,"min":0,"max":6000,"target":0,"manual":true}])"));
    // A later reading with the same id wins.
    EXPECT_EQ(json["sensors"], (Json{{"Tp01", 51.1}, {"Tp05", 47.2}, {"Tg0f", -3.3}, {"TB0T", 30.0}}));
    // Groups take the highest temperature in each group, and "hottest" is the highest of all, the
    // battery included. Because the first Tp01 was replaced by 51.05, cpu is 51.1.
    EXPECT_EQ(json["groups"], (Json{{"hottest", 51.1}, {"cpu", 51.1}, {"gpu", -3.3}, {"battery", 30.0}}));

    // With no later duplicate, 47.25 is shown on its own and rounds up to 47.3.
    inputs.snapshot.readings = {reading("Tp01", SensorGroup::cpu, 47.25)};
    EXPECT_EQ(diagnostics()["sensors"]["Tp01"], 47.3);
}

TEST_F(DiagnosticsTest, ProfileNamesBuiltInsOnlyAndCarriesModeAndCommand) {
    struct Case {
        const char* name;
        Profile active;
        std::string chosen;
        FanCommand command;
        Json expected;
    };
    // The custom profile's display name must never reach the report. Only its id appears, under
    // "chosen".
    const Profile custom{"0f8e-custom", "Quiet desk", ProfileMode::fixed(25), false};
    // "active" is the id for built-ins and the word "custom" otherwise. A percent command rounds
    // half away from zero (62.5 gives 63, 10.4 gives 10). A mode holding NaN is left out of the
    // object entirely instead of making it invalid.
    const std::vector<Case> cases = {
        {"built-in, fans to the system",
         Profile{"system", "System", ProfileMode::system(), true},
         "system",
         FanCommand::system(),
         {{"active", "system"},
          {"chosen", "system"},
          {"mode", {{"system", Json::object()}}},
          {"command", "system"},
          {"customProfiles", 1}}},
        {"custom, percent rounded half away",
         custom,
         custom.id,
         FanCommand::percent(62.5),
         {{"active", "custom"},
          {"chosen", custom.id},
          {"mode", {{"fixed", {{"percent", 25}}}}},
          {"command", 63},
          {"customProfiles", 1}}},
        {"mode JSON cannot carry",
         Profile{"x", "X", ProfileMode::fixed(std::nan("")), false},
         "x",
         FanCommand::percent(10.4),
         {{"active", "custom"}, {"chosen", "x"}, {"command", 10}, {"customProfiles", 1}}},
    };
    // The count under "customProfiles" comes from settings, not from the active profile, so it
    // stays 1 in every case.
    inputs.settings.customProfiles = {custom};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        inputs.activeProfile = c.active;
        inputs.settings.chosenProfileID = c.chosen;
        inputs.command = c.command;
        EXPECT_EQ(diagnostics()["profile"], c.expected);
    }
}

TEST_F(DiagnosticsTest, HelperStateStatusAndLastReply) {
    // With no helper status, the section holds only the state.
    EXPECT_EQ(diagnostics()["helper"], (Json{{"state", "unknown"}}));

    HelperStatus status;
    status.version = "2.1.0";
    status.manualFans = {0, 1};
    status.reverts = 3;
    status.clientCheck = "certificate";
    inputs.helperState = HelperState::ready();
    inputs.helperStatus = status;
    // Once a status exists, lastError is present even when it is empty, and fuse fields appear
    // only when they are set.
    EXPECT_EQ(diagnostics()["helper"], (Json{{"state", "ready"},
                                             {"version", "2.1.0"},
                                             {"manualFans", {0, 1}},
                                             {"reverts", 3},
                                             {"clientCheck", "certificate"},
                                             {"lastError", ""}}));

    status.lastError = "set:1:0x10084";
    status.fuseUntil = IsoDate::parse("2026-03-01T12:05:00Z");
    status.fuseCelsius = 97.5;
    inputs.helperStatus = status;
    // A failed state is written as failed("…") with its quotes and backslashes escaped.
    // helperLastError is reported as lastReply, apart from the status's own lastError.
    inputs.helperState = HelperState::failed("The helper said \"no\" \\ twice");
    inputs.helperLastError = "The helper refused.";
    const auto helper = diagnostics()["helper"];
    EXPECT_EQ(helper["state"], R"(failed("The helper said \"no\" \\ twice"))");
    EXPECT_EQ(helper["lastError"], "set:1:0x10084");
    EXPECT_EQ(helper["fuseUntil"], "2026-03-01T12:05:00Z");
    EXPECT_EQ(helper["fuseCelsius"], 97.5);
    EXPECT_EQ(helper["lastReply"], "The helper refused.");

    inputs.helperState = HelperState::outdated("1.0");
    EXPECT_EQ(diagnostics()["helper"]["state"], R"(outdated("1.0"))");
}

TEST_F(DiagnosticsTest, TheHomeFolderIsNamedTildeEverywhere) {
    // The home path is replaced by "~" only where it ends at a slash or at the end of a string. In
    // the second log line, "/home/anna" keeps its text.
    context.home = "/home/ann";
    inputs.helperState = HelperState::failed("cannot open /home/ann/.local/x");
    inputs.helperLastError = "install-helper.sh: /home/ann/Apps/Morvane Fan Control.app: Permission denied";
    HelperStatus status;
    status.lastError = "set:0:/home/ann";
    inputs.helperStatus = status;
    writeLog("2026-03-01T12:00:00Z started from /home/ann/bin\n2026-03-01T12:00:01Z /home/anna stays\n");
    // Masking covers the telemetry events too, not just the helper fields and the log.
    telemetry->event("error", {{"place", "settings_save"}, {"message", "in /home/ann/x"}});

    const auto json = diagnostics();
    EXPECT_EQ(json["helper"]["state"], R"(failed("cannot open ~/.local/x"))");
    EXPECT_EQ(json["helper"]["lastReply"], "install-helper.sh: ~/Apps/Morvane Fan Control.app: Permission denied");
    EXPECT_EQ(json["helper"]["lastError"], "set:0:~");
    EXPECT_EQ(json["helperLog"],
              Json::array({"2026-03-01T12:00:00Z started from ~/bin", "2026-03-01T12:00:01Z /home/anna stays"}));
    // A final sweep over the whole dump catches any section the masking missed.
    EXPECT_EQ(json.dump().find("/home/ann/"), std::string::npos) << json.dump();
}

TEST_F(DiagnosticsTest, AppRulesSettingsAndRecentEvents) {
    // The bundle has no build number or commit key, which gives "?" for build and "" for sha.
    bundle = {{"CFBundleShortVersionString", "1.4.0"}};
    inputs.settings.rules.enabled = true;
    inputs.settings.rules.onBattery = "cool";
    inputs.settings.rules.apps = {{"com.a", "A", "max"}, {"com.b", "B", "cool"}};
    inputs.settings.menuBar = MenuBarDisplay::both;
    inputs.settings.autoUpdate = false;
    inputs.settings.telemetry = false;
    inputs.onBattery = true;
    telemetry->event("theme", {{"theme", "morvane"}});

    const auto json = diagnostics();
    EXPECT_EQ(json["app"], (Json{{"version", "1.4.0"}, {"build", "?"}, {"sha", ""}, {"language", L10n::current()}}));
    // An unset onPower rule shows as an empty string, and apps are reported as a count, not
    // listed.
    EXPECT_EQ(json["rules"], (Json{{"enabled", true}, {"onPower", ""}, {"onBattery", "cool"}, {"apps", 2}}));
    EXPECT_EQ(json["settings"], (Json{{"menuBar", "both"},
                                      {"autoUpdate", false},
                                      {"telemetry", false},
                                      {"notifications", true},
                                      {"onBattery", true}}));
    // Recent events come from the fixture's telemetry, which holds only the theme event recorded
    // above.
    ASSERT_EQ(json["recentEvents"].size(), 1u);
    EXPECT_EQ(json["recentEvents"][0]["type"], "theme");
    // No log: the key is left out, nothing else changes.
    EXPECT_FALSE(json.contains("helperLog"));
    writeLog("2026-03-01T12:00:00Z started\n");
    EXPECT_EQ(diagnostics()["helperLog"], Json::array({"2026-03-01T12:00:00Z started"}));
}

// pretty sorts keys at every depth and spreads output over several lines, so 2.5 under "a" comes
// before "b", and "a" comes before "z" inside "b".
TEST(ReporterPretty, SortsKeysAtEveryLevelAndRefusesWhatJsonCannotCarry) {
    const Json nested = {{"b", {{"z", 1}, {"a", {true, nullptr, "x"}}}}, {"a", 2.5}};
    const auto text = Reporter::pretty(nested);
    EXPECT_EQ(Json::parse(text), nested);
    EXPECT_LT(text.find("\"a\": 2.5"), text.find("\"b\""));
    EXPECT_LT(text.find("\"a\": ["), text.find("\"z\""));
    EXPECT_NE(text.find('\n'), std::string::npos);

    // A NaN or infinity at any depth, binary data, and any top level that is not an object or
    // array all give "{}" instead of broken JSON.
    for (const auto& bad : {Json{{"a", {{"b", std::nan("")}}}}, Json{{"a", INFINITY}}, Json("text"), Json(3),
                            Json(nullptr), Json{{"a", Json::binary({1, 2})}}}) {
        EXPECT_EQ(Reporter::pretty(bad), "{}") << bad.type_name();
    }
    // An empty array is still a container and prints as "[]".
    EXPECT_EQ(Reporter::pretty(Json::array()), "[]");
}

}  // namespace

}  // namespace morvane
