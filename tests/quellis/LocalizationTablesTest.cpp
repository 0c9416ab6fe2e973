/*
 * Reads the localization JSON tables from the source tree and checks them against each other and
 * against the code. Every table must be a flat object of strings, and English must hold every key
 * the code uses. Each translation must keep English's key set and placeholders, and must not
 * largely repeat the English texts. The used keys come from two sources merged together: a regex
 * scan of the source folders for literal L10n::text calls, and a hand-kept list of keys the code
 * builds from prefixes at run time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "Quellis/l10n/L10n.h"
#include "Quellis/readings/SensorGroup.h"
#include "platform/json/Json.h"

namespace fs = std::filesystem;

namespace {

// MORVANE_SOURCE_DIR must be defined by the build as the path of the source tree; every path in
// these tests starts from it.
fs::path source() { return MORVANE_SOURCE_DIR; }

// A file that cannot be opened contributes nothing to the buffer, so an empty string is handed to
// the parser.
std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

Json table(const std::string& code) {
    return Json::parse(contents(source() / "resources" / "Localization" / (code + ".json")));
}

std::set<std::string> placeholders(const std::string& text) {
    // Matches brace-wrapped names of letters, digits and underscores, so "{count} of {total}"
    // yields {count} and {total}. The set ignores order and repeats.
    static const std::regex placeholder(R"(\{[A-Za-z0-9_]+\})");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it) {
        found.insert(it->str());
    }
    return found;
}

// Keys the code builds at run time from a prefix and a value.
std::set<std::string> builtKeys() {
    std::set<std::string> keys;
    // One key per sensor group, formed as "sensor." followed by the group's id.
    for (const auto group : SensorGroup::allCases) keys.insert("sensor." + std::string(SensorGroup(group).id()));
    // Families whose values live in modules this test cannot see (themes, sections)
    // or that have no enumeration of their own yet.
    const std::pair<const char*, std::vector<const char*>> families[] = {
        {"profile.", {"system", "balanced", "cool", "performance", "max"}},
        {"theme.", {"morvane", "graphite", "ocean", "terminal", "paper"}},
        {"appearance.", {"system", "light", "dark"}},
        {"menubar.", {"temperature", "rpm", "both", "icon"}},
        {"nav.", {"overview", "profiles", "sensors", "rules", "settings"}},
        {"report.category.", {"fans", "sensors", "install", "other"}},
    };
    for (const auto& [prefix, values] : families) {
        for (const char* value : values) keys.insert(std::string(prefix) + value);
    }
    return keys;
}

// Keys written literally in the code: L10n::text("key"...).
std::set<std::string> literalKeys() {
    // Captures the first argument only when it is a string literal followed by a comma or a
    // closing parenthesis. Keys passed in variables or built by concatenation are not seen, and
    // are covered only if listed in builtKeys.
    static const std::regex call(R"re(L10n::text\(\s*"([A-Za-z0-9_.]+)"\s*[,)])re");
    std::set<std::string> keys;
    for (const char* folder : {"Quellis", "vek_helper", "MorvaneFanControl"}) {
        // Folders absent from the checkout are skipped rather than failing the scan.
        if (!fs::exists(source() / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(source() / folder)) {
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            const std::string text = contents(entry.path());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
                keys.insert((*it)[1].str());
            }
        }
    }
    return keys;
}

TEST(LocalizationTables, EveryTableIsAFlatObjectOfTexts) {
    for (const auto& entry : fs::directory_iterator(source() / "resources" / "Localization")) {
        SCOPED_TRACE(entry.path().filename().string());
        const Json json = Json::parse(contents(entry.path()));
        // The ASSERT stops at the first table that is not an object, before its items are walked.
        ASSERT_TRUE(json.is_object());
        for (const auto& [key, value] : json.items()) EXPECT_TRUE(value.is_string()) << key;
    }
}

TEST(LocalizationTables, EnglishHoldsEveryKeyTheCodeUses) {
    const Json english = table("en");
    std::set<std::string> used = literalKeys();
    used.merge(builtKeys());
    EXPECT_FALSE(used.empty());
    for (const auto& key : used) EXPECT_TRUE(english.contains(key)) << key;
}

TEST(LocalizationTables, TranslationsKeepTheEnglishPlaceholders) {
    const Json english = table("en");
    // The loop also visits en.json, which trivially matches its own placeholders.
    for (const auto& entry : fs::directory_iterator(source() / "resources" / "Localization")) {
        const Json translated = Json::parse(contents(entry.path()));
        for (const auto& [key, value] : translated.items()) {
            // Asserting first means the placeholder comparison below only runs for keys that
            // English has.
            ASSERT_TRUE(english.contains(key)) << entry.path().filename() << ": " << key << " is not an English key";
            EXPECT_EQ(placeholders(value.get<std::string>()), placeholders(english[key].get<std::string>()))
                << entry.path().filename() << ": " << key;
        }
    }
}

std::set<std::string> keysOf(const Json& table) {
    std::set<std::string> keys;
    for (const auto& [key, value] : table.items()) keys.insert(key);
    return keys;
}

// Texts that stay the same in every language: no letters, or only the brand and platform words.
bool languageNeutral(const std::string& text) {
    // The whole text must consist of non-letters and the listed words. So "CPU 75 °C" is neutral,
    // but "CPU load" is not.
    static const std::regex neutral(
        R"re(^(?:[^A-Za-z]|Morvane|macOS|Fan Control|SMC|HID|CPU|GPU|SoC|SSD|rpm|RPM|Wi-Fi|USB|JSON|%|°C)*$)re");
    return std::regex_match(text, neutral);
}

TEST(LocalizationTables, EveryLanguageHasEveryEnglishKeyAndNoMore) {
    const Json english = table("en");
    for (const auto& code : L10n::languages()) {
        // Each language L10n reports must have a file. Extra files in the folder are not flagged
        // here, but they still go through the other tests.
        ASSERT_TRUE(fs::exists(source() / "resources" / "Localization" / (code + ".json"))) << code;
        EXPECT_EQ(keysOf(table(code)), keysOf(english)) << code;
    }
}

TEST(LocalizationTables, NoTranslationIsACopyOfEnglish) {
    const Json english = table("en");
    for (const auto& entry : fs::directory_iterator(source() / "resources" / "Localization")) {
        if (entry.path().stem() == "en") continue;
        const Json translated = Json::parse(contents(entry.path()));
        std::size_t comparable = 0, same = 0;
        for (const auto& [key, value] : translated.items()) {
            const auto original = english.value(key, std::string{});
            if (languageNeutral(original)) continue;
            ++comparable;
            if (value.get<std::string>() == original) ++same;
        }
        // A few words ("OK", "Status") may well be the same; a copied table is not.
        EXPECT_LE(same * 5, comparable) << entry.path().filename() << ": " << same << " of " << comparable
                                        << " texts equal the English ones";
    }
}

}  // namespace
