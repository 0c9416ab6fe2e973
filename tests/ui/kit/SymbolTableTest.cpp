// Every symbol name the application uses has an entry in the symbol table,
// and every entry's image is in the bundle and draws.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "MorvaneFanControl/ui/kit/Symbols.h"
#include "Quellis/profiles/BuiltInProfiles.h"
#include "Quellis/profiles/Profile.h"
#include "Quellis/readings/SensorGroup.h"
#include "platform/json/Json.h"
#include "tests/ui/KitTestSupport.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

Json readJson(const fs::path& path) {
    std::ifstream in(path);
    return Json::parse(in);
}

std::set<std::string> tableNames() {
    std::set<std::string> names;
    const Json table = readJson(fs::path(MORVANE_SOURCE_DIR) / "resources/Symbols/symbols.json");
    for (const auto& [name, file] : table.items()) names.insert(name);
    return names;
}

// Whether the literal at position is the operand of a comparison ("id == \"system\"").
bool compared(const std::string& line, std::size_t position) {
    const auto before = line.find_last_not_of(' ', position == 0 ? 0 : position - 1);
    return before != std::string::npos && before >= 1 && line[before] == '=' &&
           (line[before - 1] == '=' || line[before - 1] == '!');
}

// String literals shaped like symbol names ("checkmark.circle.fill") on lines
// that hand a symbol to something (or follow such a line), in the sources of the application and the
// shared module; localization keys are not symbol names.
std::map<std::string, std::string> namesInSources() {
    const auto keys = readJson(fs::path(MORVANE_SOURCE_DIR) / "resources/Localization/en.json");
    const std::regex mentions(R"(symbol|Symbol|Pill\b|MorvaneButton)");
    const std::regex literal(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)")re");
    std::map<std::string, std::string> found;  // name -> where
    for (const char* module : {"MorvaneFanControl", "Quellis"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(MORVANE_SOURCE_DIR) / module)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            // The table's own loader names its file, not a symbol.
            if (entry.path().stem() == "Symbols") continue;
            std::ifstream in(entry.path());
            std::string line;
            std::string previous;
            for (int number = 1; std::getline(in, line); ++number, previous = line) {
                // A call may put its symbol argument on the line after the call's name.
                if (!std::regex_search(line, mentions) && !std::regex_search(previous, mentions)) continue;
                for (std::sregex_iterator it(line.begin(), line.end(), literal), end; it != end; ++it) {
                    const std::string name = (*it)[1];
                    if (keys.contains(name) || compared(line, static_cast<std::size_t>(it->position()))) continue;
                    // Object names of widgets look alike and are no symbols.
                    if (line.find("setObjectName(\"" + name + "\")") != std::string::npos) continue;
                    found.emplace(name, entry.path().filename().string() + ":" + std::to_string(number));
                }
            }
        }
    }
    return found;
}

TEST(SymbolTable, NamesUsedInTheCodeHaveEntries) {
    const auto table = tableNames();
    for (const auto& [name, where] : namesInSources()) {
        EXPECT_TRUE(table.contains(name)) << "\"" << name << "\" (" << where << ") has no entry in symbols.json";
    }
    for (const auto group : SensorGroup::allCases) {
        EXPECT_TRUE(table.contains(std::string(SensorGroup(group).symbol()))) << SensorGroup(group).id();
    }
    auto profiles = BuiltInProfiles::all();
    Profile custom;
    custom.id = "custom";
    for (const auto& mode : {ProfileMode::system(), ProfileMode::fixed(50), ProfileMode::curve(FanCurve())}) {
        custom.mode = mode;
        profiles.push_back(custom);
    }
    for (const auto& profile : profiles) {
        EXPECT_TRUE(table.contains(std::string(profile.symbol()))) << profile.id << " " << profile.symbol();
    }
}

TEST(SymbolTable, EveryEntryHasItsImageInTheBundle) {
    kittest::useBundle();
    for (const auto& name : tableNames()) {
        EXPECT_TRUE(kit::Symbols::file(name).has_value()) << name << ": file missing in " << kit::Symbols::folder();
        EXPECT_TRUE(kit::Symbols::exists(name)) << name << ": not a drawable SVG";
    }
    EXPECT_FALSE(kit::Symbols::exists("no.such.symbol"));
}

TEST(SymbolTable, SymbolsAreTintedInTheGivenColour) {
    kittest::useBundle();
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        kit::Symbols::paint(painter, QRectF(0, 0, 32, 32), "checkmark.circle.fill", QColor(200, 30, 40));
    }
    int drawn = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 250) continue;
            ++drawn;
            EXPECT_TRUE(kittest::near(pixel, QColor(200, 30, 40), 2)) << x << "," << y;
        }
    }
    EXPECT_GT(drawn, 100);
}

}  // namespace
}  // namespace morvane
