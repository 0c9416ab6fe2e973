/*
 * Checks how a language is chosen from preferences and locale variables, the fallback from a
 * chosen table to English and then to the key, placeholder substitution and the language list.
 * Tables are written once per process to a temporary resource folder because L10n caches each
 * table for the life of the process. Tests share that cache, so a table stays as it was first
 * read. Chosen sets an explicit language for one scope and clears it on exit.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Quellis/l10n/L10n.h"

namespace fs = std::filesystem;

namespace {

// Follows MORVANE_RESOURCES, which the environment sets before any test runs.
fs::path localization() { return fs::path(std::getenv("MORVANE_RESOURCES")) / "Localization"; }

void write(const fs::path& path, const std::string& content) { std::ofstream(path) << content; }

// One resource folder for the whole program: the table cache lives as long as the process.
class TablesEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // The process id keeps test runs that happen at the same time apart.
        folder_ = fs::temp_directory_path() / ("l10n-test-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "Localization");
        setenv("MORVANE_RESOURCES", folder_.c_str(), 1);
        // The English table holds every key the tests look up and pl covers some. de contains a
        // number, which makes its whole table unusable.
        write(localization() / "en.json",
              R"({"greeting":"Hello","temp":"It is {temp} now","twice":"{n} and {n}","only.en":"English only",
                  "Case":"{Temp} {temp}"})");
        write(localization() / "pl.json", R"({"greeting":"Cześć","temp":"Teraz {temp}"})");
        write(localization() / "de.json", R"({"greeting":"Hallo","broken":7})");
        // With the locale variables cleared and LANG set to C, the system language is English
        // unless a test changes them.
        unsetenv("LANGUAGE");
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "C", 1);
    }
    void TearDown() override { fs::remove_all(folder_); }

private:
    fs::path folder_;
};

// Registered during static initialization, so the environment is in place before RUN_ALL_TESTS.
const auto* const environment = testing::AddGlobalTestEnvironment(new TablesEnvironment);

struct Chosen {
    explicit Chosen(std::optional<std::string> code) { L10n::set(std::move(code)); }
    ~Chosen() { L10n::set(std::nullopt); }
};

TEST(L10n, SystemLanguageIsTheFirstSupportedPreference) {
    struct Case {
        std::vector<std::string> preferred;
        std::string code;
    };
    // Each preference is split at "-" or "_", and its first non-empty part is compared
    // case-insensitively. So "PL_pl" and "_-pl" both give pl, and "nb-NO" is skipped. With nothing
    // supported, the answer is en.
    const Case cases[] = {
        {{"nb-NO", "de-AT"}, "de"}, {{"nb-NO"}, "en"}, {{"pt-PT"}, "pt"}, {{"zh-Hans-CN"}, "zh"}, {{"en_GB"}, "en"},
        {{"PL_pl"}, "pl"},          {{"_-pl"}, "pl"},  {{}, "en"},        {{"-", "ja"}, "ja"},
    };
    for (const auto& c : cases) EXPECT_EQ(L10n::supported(c.preferred), c.code) << testing::PrintToString(c.preferred);
}

TEST(L10n, PreferredLanguagesComeFromTheLocaleVariables) {
    setenv("LANGUAGE", "nb:pt_BR", 1);
    setenv("LANG", "pl_PL.UTF-8", 1);
    // LANGUAGE gives a colon-separated list that comes first, and LANG follows with its encoding
    // removed. "C" contributes nothing, which leaves English.
    EXPECT_EQ(L10n::preferredLanguages(), (std::vector<std::string>{"nb", "pt_BR", "pl_PL"}));
    EXPECT_EQ(L10n::system(), "pt");
    unsetenv("LANGUAGE");
    EXPECT_EQ(L10n::system(), "pl");
    setenv("LANG", "C", 1);
    EXPECT_EQ(L10n::system(), "en");
}

TEST(L10n, ChoosingALanguage) {
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(L10n::current(), "de");
    {
        Chosen chosen("pl");
        EXPECT_EQ(L10n::current(), "pl");
    }
    {
        Chosen chosen("xx");
        // An unsupported choice is ignored, and the system language applies.
        EXPECT_EQ(L10n::current(), "de");
    }
    // LANG goes back to C so later tests start from English.
    setenv("LANG", "C", 1);
}

TEST(L10n, FallsBackToEnglishThenToTheKey) {
    Chosen chosen("pl");
    EXPECT_EQ(L10n::text("greeting"), "Cześć");
    EXPECT_EQ(L10n::text("only.en"), "English only");
    EXPECT_EQ(L10n::text("missing.everywhere"), "missing.everywhere");
}

TEST(L10n, ATableWithANonTextValueIsEmpty) {
    Chosen chosen("de");
    // The de table is empty because of its number value, so even its greeting falls back to
    // English.
    EXPECT_EQ(L10n::text("greeting"), "Hello");
}

TEST(L10n, NamedArguments) {
    EXPECT_EQ(L10n::text("temp", {{"temp", 71}}), "It is 71 now");
    // Integers print as they are, while doubles always show a fraction digit and never an
    // exponent.
    EXPECT_EQ(L10n::text("temp", {{"temp", 71.5}}), "It is 71.5 now");
    EXPECT_EQ(L10n::text("temp", {{"temp", 55.0}}), "It is 55.0 now");
    EXPECT_EQ(L10n::text("temp", {{"temp", 100000.0}}), "It is 100000.0 now");
    EXPECT_EQ(L10n::text("temp", {{"temp", 0.0001}}), "It is 0.0001 now");
    EXPECT_EQ(L10n::text("temp", {{"temp", -0.5}}), "It is -0.5 now");
    EXPECT_EQ(L10n::text("temp", {{"temp", "hot"}}), "It is hot now");
    EXPECT_EQ(L10n::text("temp"), "It is {temp} now");
    // Placeholders without a matching argument stay as written, and names are case-sensitive, so
    // {Temp} is left alone.
    EXPECT_EQ(L10n::text("temp", {{"other", 1}}), "It is {temp} now");
    EXPECT_EQ(L10n::text("twice", {{"n", 2}}), "2 and 2");
    EXPECT_EQ(L10n::text("Case", {{"temp", 1}}), "{Temp} 1");
    // A value that itself looks like a placeholder is not replaced again.
    EXPECT_EQ(L10n::text("twice", {{"n", "{n}"}}), "{n} and {n}");
}

TEST(L10n, AMissingTableIsCachedEmptyUntilRestart) {
    Chosen chosen("ja");
    // No ja table exists at the first lookup, so English answers and the empty table is cached;
    // the file written next is never read.
    EXPECT_EQ(L10n::text("greeting"), "Hello");
    write(localization() / "ja.json", R"({"greeting":"こんにちは"})");
    EXPECT_EQ(L10n::text("greeting"), "Hello");
}

TEST(L10n, Locale) {
    const std::pair<const char*, const char*> cases[] = {
        {"zh", "zh-Hans"}, {"pt", "pt-BR"}, {"ja", "ja"}, {"en", "en"}};
    for (const auto& [code, locale] : cases) {
        Chosen chosen(code);
        EXPECT_EQ(L10n::locale(), locale);
    }
}

TEST(L10n, LanguagesAndNames) {
    const auto& codes = L10n::languages();
    // There are fifteen languages, English first and Polish second, and every code has a display
    // name.
    ASSERT_EQ(codes.size(), 15u);
    EXPECT_EQ(codes.front(), "en");
    EXPECT_EQ(codes[1], "pl");
    EXPECT_EQ(codes.back(), "zh");
    for (const auto& code : codes) EXPECT_TRUE(L10n::names().contains(code)) << code;
    EXPECT_EQ(L10n::names().at("pt"), "Português (Brasil)");
}

}  // namespace
