// The settings writer's text, made from the remembered profiles, is the whole
// encoding of the record, through every kind of edit of the profile list.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/settings/SettingsStore.h"
#include "MorvaneFanControl/core/settings/SettingsWriter.h"

namespace morvane {
namespace {

// Builds a profile in fixed mode at the given percent; the fourth Profile member is false here and
// in every other profile built in this test.
Profile fixed(std::string id, std::string name, double percent) {
    return {std::move(id), std::move(name), ProfileMode::fixed(percent), false};
}

// Builds a curve profile on the cpu sensor group with three points; the step "a point moved in
// place" changes the middle one.
Profile curve(std::string id, std::string name) {
    return {std::move(id), std::move(name),
            ProfileMode::curve(FanCurve(SensorGroup::cpu, {{40, 10}, {60, 35}, {85, 100}}, 3)), false};
}

// One Settings value goes through every step in order. After each edit, the writer's encoding has
// to match SettingsStore::encode byte for byte, since the expectation uses plain string equality.
TEST(SettingsWriter, RememberedProfilesGiveTheWholeEncodingThroughEveryEdit) {
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    Telemetry::Options options;  // never uploads: consent stays off
    // Points the telemetry home at the temporary folder, so nothing from the test touches a real
    // home folder.
    options.home = root;
    Telemetry telemetry(options);
    SettingsWriter writer(root / "settings.json", telemetry);

    // `what` names the step in a failure message; `edit` changes the shared settings in place.
    struct Step {
        const char* what;
        std::function<void(Settings&)> edit;
    };
    Settings settings;
    const std::vector<Step> steps{
        {"no profiles", [](Settings&) {}},
        {"every mode, a name beyond ASCII, a language",
         [](Settings& s) {
             // Three profiles, one for each mode: fixed, curve and system. The first name adds
             // text beyond ASCII.
             s.customProfiles = {
                 fixed("a", "Cichy – nocą ☾", 20), curve("b", "Krzywa"), {"c", "System", ProfileMode::system(), false}};
             s.language = "pl";
         }},
        {"a text that reads like the list's key",
         [](Settings& s) {
             // Both values look like a piece of the encoded profile list, so the writer's output
             // still has to match when a field's text resembles the list's own key.
             s.chosenProfileID = "\n  \"customProfiles\": []";
             s.customProfiles[0].name = "\"customProfiles\": []";
         }},
        {"renamed in place", [](Settings& s) { s.customProfiles[1].name = "Inna"; }},
        {"a point moved in place",
         [](Settings& s) {
             // Copies the curve out of profile 1, raises its middle point from 35 to 50 percent
             // and stores it back as a new curve mode.
             FanCurve changed = *s.customProfiles[1].mode.fanCurve();
             changed.points[1].percent = 50;
             s.customProfiles[1].mode = ProfileMode::curve(changed);
         }},
        {"a mode changed in place", [](Settings& s) { s.customProfiles[2].mode = ProfileMode::fixed(70); }},
        {"reordered", [](Settings& s) { std::swap(s.customProfiles[0], s.customProfiles[2]); }},
        {"one removed", [](Settings& s) { s.customProfiles.erase(s.customProfiles.begin() + 1); }},
        {"two with the same id", [](Settings& s) { s.customProfiles.push_back(fixed("a", "Twin", 90)); }},
        {"entries this version could not read",
         [](Settings& s) {
             // Profiles the settings could not read are kept as raw JSON in `unread`; the encoding
             // must carry them too.
             s.unread.profiles = {Json{{"id", "x"}, {"mode", {{"turbo", {}}}}}};
         }},
        {"all gone, language none",
         [](Settings& s) {
             s.customProfiles.clear();
             s.unread.profiles.clear();
             s.language.reset();
         }},
        {"back again",
         [](Settings& s) {
             // Profiles come back after the list was empty, with "b" now ahead of "a".
             s.customProfiles = {curve("b", "Krzywa"), fixed("a", "A", 5)};
         }},
    };
    // The edits build on each other, so the indices above assume the three profiles added in the
    // second step; with two steps swapped, an index may point past the list.
    for (const auto& step : steps) {
        step.edit(settings);
        EXPECT_EQ(writer.encode(settings), SettingsStore::encode(settings)) << step.what;
    }
}

// The saves of a row are not flushed one by one; until the row ends, the file
// as last flushed stays beside it, and a file that a crash of the machine left
// empty or cut short reads as that one.
TEST(SettingsWriter, ARowOfSavesKeepsTheFlushedFileUntilItEnds) {
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    Telemetry::Options options;
    options.home = root;
    Telemetry telemetry(options);
    const auto file = root / "settings.json";
    // The previous copy sits beside the settings file, named as the check below expects.
    const auto previous = SettingsStore::previousCopy(file);
    EXPECT_EQ(previous, root / "settings.previous.json");
    SettingsWriter writer(file, telemetry);

    Settings flushed;
    flushed.customProfiles = {fixed("a", "A", 10)};
    // A save outside a batch flushes at once and leaves no previous copy.
    ASSERT_TRUE(writer.save(flushed));
    EXPECT_FALSE(std::filesystem::exists(previous));
    Settings later = flushed;
    {
        // The batch lasts for this block; the end of the block ends the row of saves, and the
        // checks after it expect the file flushed then.
        const SettingsWriter::Batch batch(&writer);
        for (int i = 0; i < 3; ++i) {
            later.customProfiles.push_back(fixed("n" + std::to_string(i), "N", 50));
            ASSERT_TRUE(writer.save(later));
            // Inside the batch each save still rewrites the file whole, while the previous copy
            // keeps the state that was last flushed.
            EXPECT_EQ(SettingsStore::read(file), later) << "each save replaces the file whole";
            EXPECT_EQ(SettingsStore::read(previous), flushed);
        }
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string whole = bytes.str();
        // Cuts the file to 0 bytes and then to half its size. In both cases load() must fall back
        // to the previous copy and report nothing unreadable.
        for (const std::size_t kept : {std::size_t(0), whole.size() / 2}) {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, kept);
            const auto reading = SettingsStore::load(file);
            EXPECT_EQ(reading.settings, flushed) << kept;
            EXPECT_EQ(reading.unreadable, std::nullopt) << kept;
        }
        // Puts the whole text back so the row's end works on an intact file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
    }
    EXPECT_FALSE(std::filesystem::exists(previous)) << "the row's end flushed the file";
    EXPECT_EQ(SettingsStore::read(file), later);
    // No events were recorded, so none of these saves reported an error.
    EXPECT_TRUE(telemetry.recentEvents().empty());

    // A copy that a crash left behind goes with the next flushed save of a new writer.
    std::filesystem::copy_file(file, previous);
    SettingsWriter next(file, telemetry);
    ASSERT_TRUE(next.save(flushed));
    EXPECT_FALSE(std::filesystem::exists(previous));
}

}  // namespace
}  // namespace morvane
