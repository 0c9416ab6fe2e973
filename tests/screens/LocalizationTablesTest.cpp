#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "MorvaneFanControl/core/report/ReportCategory.h"
#include "MorvaneFanControl/core/settings/MenuBarDisplay.h"
#include "MorvaneFanControl/core/theme/AppAppearance.h"
#include "MorvaneFanControl/core/theme/AppTheme.h"
#include "MorvaneFanControl/core/theme/Format.h"
#include "MorvaneFanControl/screens/windows/AppSection.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/profiles/BuiltInProfiles.h"
#include "Quellis/readings/SensorGroup.h"
#include "platform/json/Json.h"

namespace fs = std::filesystem;

namespace {

fs::path source() { return MORVANE_SOURCE_DIR; }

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
    static const std::regex placeholder(R"(\{[A-Za-z0-9_]+\})");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it) {
        found.insert(it->str());
    }
    return found;
}

template <class Enum>
void insertCases(std::set<std::string>& keys, const std::string& prefix) {
    for (const auto value : Enum::allCases) keys.insert(prefix + std::string(Enum(value).id()));
}

// Keys the code builds at run time from a prefix and a case of an enumeration.
std::set<std::string> builtKeys() {
    std::set<std::string> keys;
    insertCases<SensorGroup>(keys, "sensor.");
    insertCases<morvane::Reporter::Category>(keys, "report.category.");
    insertCases<morvane::AppTheme>(keys, "theme.");
    insertCases<morvane::AppAppearance>(keys, "appearance.");
    insertCases<morvane::MenuBarDisplay>(keys, "menubar.");
    for (const auto section : morvane::AppSections::allCases)
        keys.insert("nav." + std::string(morvane::AppSections::rawValue(section)));
    for (const auto& profile : BuiltInProfiles::all()) keys.insert("profile." + profile.id);
    return keys;
}

// The C++ sources of the code, each with its text.
std::vector<std::pair<fs::path, std::string>> sources() {
    std::vector<std::pair<fs::path, std::string>> found;
    for (const char* folder : {"Quellis", "vek_helper", "MorvaneFanControl"}) {
        if (!fs::exists(source() / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(source() / folder)) {
            const auto ext = entry.path().extension();
            if (ext == ".cpp" || ext == ".h") found.emplace_back(entry.path(), contents(entry.path()));
        }
    }
    return found;
}

// Every lookup in the code: what follows L10n::text( to the end of the line
// (of the next line when the call breaks right after the parenthesis).
std::vector<std::string> lookups(const std::string& text) {
    static const std::regex call(R"re(L10n::text\(\s*([^\n]*))re");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[1].str());
    }
    return found;
}

// The key a lookup names literally: L10n::text("key"...).
std::optional<std::string> literalKey(const std::string& lookup) {
    static const std::regex literal(R"re(^\s*"([A-Za-z0-9_.]+)"\s*[,)])re");
    std::smatch match;
    if (!std::regex_search(lookup, match, literal)) return std::nullopt;
    return match[1].str();
}

// The prefix of a key built at run time: L10n::text("prefix." + value).
std::optional<std::string> builtPrefix(const std::string& lookup) {
    static const std::regex built(R"re(^\s*"([A-Za-z0-9_.]+\.)"\s*\+)re");
    std::smatch match;
    if (!std::regex_search(lookup, match, built)) return std::nullopt;
    return match[1].str();
}

std::set<std::string> literalKeys() {
    std::set<std::string> keys;
    for (const auto& [path, text] : sources()) {
        for (const auto& lookup : lookups(text)) {
            if (const auto key = literalKey(lookup)) keys.insert(*key);
        }
    }
    return keys;
}

TEST(LocalizationTables, EveryTableIsAFlatObjectOfTexts) {
    for (const auto& entry : fs::directory_iterator(source() / "resources" / "Localization")) {
        SCOPED_TRACE(entry.path().filename().string());
        const Json json = Json::parse(contents(entry.path()));
        ASSERT_TRUE(json.is_object());
        for (const auto& [key, value] : json.items()) EXPECT_TRUE(value.is_string()) << key;
    }
}

// A key that reaches the lookup through a variable or a wrapper would escape
// the check of the English table below.
TEST(LocalizationTables, EveryLookupNamesItsKeyOrAFamilyOfBuiltKeys) {
    std::set<std::string> families;
    for (const auto& key : builtKeys()) families.insert(key.substr(0, key.rfind('.') + 1));
    for (const auto& [path, text] : sources()) {
        for (const auto& lookup : lookups(text)) {
            if (literalKey(lookup)) continue;
            const auto prefix = builtPrefix(lookup);
            EXPECT_TRUE(prefix && families.contains(*prefix))
                << fs::relative(path, source()).string() << ": L10n::text(" << lookup;
        }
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
    for (const auto& entry : fs::directory_iterator(source() / "resources" / "Localization")) {
        const Json translated = Json::parse(contents(entry.path()));
        for (const auto& [key, value] : translated.items()) {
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
    static const std::regex neutral(
        R"re(^(?:[^A-Za-z]|Morvane|macOS|Fan Control|SMC|HID|CPU|GPU|SoC|SSD|rpm|RPM|Wi-Fi|USB|JSON|%|°C)*$)re");
    return std::regex_match(text, neutral);
}

TEST(LocalizationTables, EveryLanguageHasEveryEnglishKeyAndNoMore) {
    const Json english = table("en");
    for (const auto& code : L10n::languages()) {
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

// The spaces found between a number (a digit or a placeholder) and a unit in
// text: one of symbols anywhere, one of words only as a word of its own.
std::vector<std::string> spacesBeforeUnits(const std::string& text, const std::vector<std::string>& symbols,
                                           const std::vector<std::string>& words) {
    static const std::string spaces[] = {" ", "\u00A0", "\u202F"};
    std::vector<std::string> found;
    const auto look = [&](const std::string& unit, bool word) {
        for (auto at = text.find(unit); at != std::string::npos; at = text.find(unit, at + 1)) {
            const auto after = at + unit.size();
            if (word && after < text.size() && !std::strchr(" .,;:)!?", text[after])) continue;
            for (const std::string& space : spaces) {
                if (at <= space.size() || text.compare(at - space.size(), space.size(), space) != 0) continue;
                const char before = text[at - space.size() - 1];
                if (before == '}' || std::isdigit(static_cast<unsigned char>(before))) found.push_back(space);
            }
        }
    };
    for (const std::string& unit : symbols) look(unit, false);
    for (const std::string& unit : words) look(unit, true);
    return found;
}

// "71 °C" and "31 %" never part at the end of a line: the tables join a
// number and its unit with the space that Format puts there in that language.
TEST(LocalizationTables, NumbersAndTheirUnitsAreJoinedByTheLanguagesNoBreakSpace) {
    for (const auto& code : L10n::languages()) {
        const Json texts = table(code);
        L10n::set(code);
        const std::string space = morvane::Format::unitSpace();
        L10n::set(std::nullopt);
        const std::vector<std::string> symbols = {"°C", "%", texts["unit.rpm"].get<std::string>(), "秒", "分钟",
                                                  "초", "분"};
        const std::vector<std::string> words = {"s", "sn", "с", "min", "мин", "хв"};
        for (const auto& [key, value] : texts.items()) {
            const std::string text = value.get<std::string>();
            for (const std::string& found : spacesBeforeUnits(text, symbols, words))
                EXPECT_EQ(found, space) << code << ": " << key << ": " << text;
            // One form of a share in every language: the number, then the sign.
            EXPECT_EQ(text.find("%{"), std::string::npos) << code << ": " << key << ": " << text;
        }
    }
}

}  // namespace
