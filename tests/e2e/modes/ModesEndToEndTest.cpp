// The application started with "--snapshots" and "--bench", offscreen, with a
// private home and a private simulated machine (or none).

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/simmac/SimmacProcess.h"
#include "tests/support/Programs.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using simmac::test::fileText;
using simmac::test::TempRoot;

// There are 15 languages and 5 themes, which the snapshot summary line states as "15 języków i 5
// motywów".
const std::vector<std::string> languages{"en", "pl", "de", "es", "fr", "it", "pt", "cs",
                                         "uk", "tr", "ru", "nl", "ja", "ko", "zh"};
const std::vector<std::string> shots{"overview", "profiles", "sensors", "rules", "menu"};
const std::vector<std::string> themes{"morvane", "graphite", "ocean", "terminal", "paper"};

struct Outcome {
    std::optional<int> status;
    std::vector<std::string> lines;
    std::string err;
};

class Modes : public testing::Test {
protected:
    // The home folder is made before each test so the application's HOME and XDG folders sit
    // inside an existing folder.
    void SetUp() override { fs::create_directories(home.path() / "home"); }

    // Runs the application with arguments to its end (stopped after limit).
    Outcome application(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) {
        const auto out = home.path() / "app.out";
        const auto err = home.path() / "app.err";
        // Output from an earlier run is removed so that only this run's lines are read.
        std::filesystem::remove(out);
        std::filesystem::remove(err);
        testsupport::ChildProcess::Options how;
        how.standardOutput = out;
        how.standardError = err;
        how.environment = {
            {"QT_QPA_PLATFORM", "offscreen"},
            {"HOME", (home.path() / "home").string()},
            {"XDG_DATA_HOME", (home.path() / "home/.local/share").string()},
            {"XDG_CONFIG_HOME", (home.path() / "home/.config").string()},
            {"SIMMAC_ROOT", machine.path().string()},
        };
        Outcome run;
        {
            testsupport::ChildProcess process(testsupport::programs::application, arguments, how);
            run.status = process.wait(limit);
        }
        std::istringstream text(fileText(out));
        // Standard output is split at newlines; a final line without a newline is still kept.
        for (std::string line; std::getline(text, line);) run.lines.push_back(line);
        run.err = fileText(err);
        return run;
    }

    TempRoot home;
    TempRoot machine;
};

TEST_F(Modes, SnapshotsWriteEveryPictureAtItsSizeDistinctPerLanguageAndTheme) {
    const fs::path folder = home.path() / "fresh" / "shots";
    const Outcome run = application({"--snapshots", folder.string()}, 300s);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 1u) << run.err;
    EXPECT_TRUE(std::regex_match(run.lines[0], std::regex("Zrzuty: 15 języków i 5 motywów, [1-9][0-9]* KB")))
        << run.lines[0];

    // The expected set has 15 × 5 = 75 pictures per language plus 2 × 5 = 10 themed pictures, 85
    // names in all. Set equality fails on any missing or extra file.
    std::set<std::string> expected;
    for (const auto& code : languages)
        for (const auto& shot : shots) expected.insert(shot + "-" + code + ".png");
    for (const char* code : {"en", "pl"})
        for (const auto& theme : themes) expected.insert("theme-" + theme + "-" + code + ".png");
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
    ASSERT_EQ(found, expected);

    std::map<std::string, std::string> bytes;
    for (const auto& name : found) {
        const QImage image(QString::fromStdString((folder / name).string()));
        ASSERT_FALSE(image.isNull()) << name;
        // Menu pictures have a fixed width of 640, and their height depends on content but must be
        // even. Every other picture is exactly 1100×760.
        if (name.starts_with("menu-")) {
            EXPECT_EQ(image.width(), 640) << name;
            EXPECT_GT(image.height(), 200) << name;
            EXPECT_EQ(image.height() % 2, 0) << name << ": twice a height in points";
        } else {
            EXPECT_EQ(image.size(), QSize(1100, 760)) << name;
        }
        // The whole file is kept per name so that pictures can be compared byte for byte.
        bytes[name] = fileText(folder / name);
    }

    // Identical files collapse in a set, so a size of 15 means no two languages produced the same
    // overview.
    std::set<std::string> overviews, menus;
    for (const auto& code : languages) {
        overviews.insert(bytes["overview-" + code + ".png"]);
        menus.insert(bytes["menu-" + code + ".png"]);
    }
    EXPECT_EQ(overviews.size(), languages.size()) << "each language draws its own overview";
    // The menus are only checked to differ between Polish and English; other languages may share a
    // menu.
    EXPECT_NE(bytes["menu-pl.png"], bytes["menu-en.png"]);
    for (const char* code : {"en", "pl"}) {
        std::set<std::string> themed;
        for (const auto& theme : themes) themed.insert(bytes["theme-" + theme + "-" + code + ".png"]);
        // Five distinct files per language mean every theme draws differently.
        EXPECT_EQ(themed.size(), themes.size()) << code;
    }
    // The same theme must also differ by language, so the themed pictures are not independent of
    // language.
    EXPECT_NE(bytes["theme-ocean-en.png"], bytes["theme-ocean-pl.png"]);
}

// Group 1 captures the sensor count. Times must have two decimals here and one decimal in the
// redraw lines.
const std::regex readsLine(R"(Odczyt czujników: \d+\.\d\d ms CPU \(\d+\.\d\d ms zegara\) na odczyt, (\d+) czujników)");
const std::regex partsLine(
    R"(  w tym HID: \d+\.\d\d ms CPU \(\d+\.\d\d ms zegara\); sam SMC z wentylatorami: \d+\.\d\d ms CPU \(\d+\.\d\d ms zegara\))");
const std::regex overviewLine(
    R"(Odświeżenie Przeglądu \(600 punktów historii\): \d+\.\d ms CPU, z narysowaniem do bitmapy \d+\.\d ms)");
const std::regex chartLine(R"(  sam wykres: \d+\.\d ms \(z bitmapą \d+\.\d ms\); bez nowych danych: \d+\.\d ms)");

// Exactly the four lines of the benchmark, nothing after them.
TEST_F(Modes, BenchOnTheTwoFanMachinePrintsItsFourLines) {
    // The simulated two-fan laptop is served under the test's own machine root, which the
    // application reaches through SIMMAC_ROOT.
    simmac::test::SimmacServe server(machine.path(), {"--machine", "two-fan-laptop"});
    ASSERT_TRUE(server.ready()) << server.log();

    const Outcome run = application({"--bench"}, 180s);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 4u) << run.err;
    std::smatch sensors;
    ASSERT_TRUE(std::regex_match(run.lines[0], sensors, readsLine)) << run.lines[0];
    // The first line must report more than 20 sensors; for example "..., 24 czujników" passes.
    EXPECT_GT(std::stoi(sensors[1]), 20) << run.lines[0];
    EXPECT_TRUE(std::regex_match(run.lines[1], partsLine)) << run.lines[1];
    EXPECT_TRUE(std::regex_match(run.lines[2], overviewLine)) << run.lines[2];
    EXPECT_TRUE(std::regex_match(run.lines[3], chartLine)) << run.lines[3];
    // The figures, for whoever reads the test's output.
    for (const auto& line : run.lines) std::cout << line << "\n";
}

// With no simulated machine served, the sensor line becomes a fixed message. The HID/SMC breakdown
// line is left out, which leaves three lines.
TEST_F(Modes, BenchWithoutAMachineSaysSoThenMeasuresTheRedraws) {
    const Outcome run = application({"--bench"}, 180s);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.lines.size(), 3u) << run.err;
    EXPECT_EQ(run.lines[0], "Odczyt czujników: brak dostępu do SMC");
    EXPECT_TRUE(std::regex_match(run.lines[1], overviewLine)) << run.lines[1];
    EXPECT_TRUE(std::regex_match(run.lines[2], chartLine)) << run.lines[2];
}

}  // namespace
