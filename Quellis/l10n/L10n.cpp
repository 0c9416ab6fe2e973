/*
 * Looks up user-visible text in per-language JSON tables shipped as resources, falling back to
 * English and then to the key itself, and fills in named placeholders. One process-wide State
 * holds the chosen language and every loaded table behind a single mutex. Tables load on first
 * lookup and stay for the rest of the process. The language in force is the chosen one; otherwise
 * it is the first supported code found in LANGUAGE, LC_ALL, LC_MESSAGES and LANG, with English
 * last.
 */
#include "Quellis/l10n/L10n.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Quellis/support/Bundle.h"

namespace L10n {
namespace {

using Table = std::map<std::string, std::string, std::less<>>;

// The one process-wide state of localization, guarded by its lock.
struct State {
    std::mutex lock;
    // None means the system language is followed.
    std::optional<std::string> chosen;
    std::map<std::string, Table, std::less<>> tables;
};

// A function-local static, constructed once on the first call from any thread.
State& state() {
    static State instance;
    return instance;
}

// A file that is absent, does not parse or is not an object gives an empty table. A single
// non-string value discards the whole table, not just that entry.
Table load(const std::string& code) {
    Table table;
    const auto path = Bundle::resource(code, "json", "Localization");
    if (!path) return table;
    std::ifstream file(*path, std::ios::binary);
    // With exceptions off, a parse error yields a discarded value, which fails the is_object test
    // below.
    const auto content = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
    if (!content.is_object()) return table;
    for (const auto& [key, value] : content.items()) {
        if (!value.is_string()) return {};
        table.emplace(key, value.get<std::string>());
    }
    return table;
}

// The table of a language, loaded once; a missing or broken file is cached empty.
const Table& table(const std::string& code) {
    auto& shared = state();
    std::lock_guard guard(shared.lock);
    if (auto found = shared.tables.find(code); found != shared.tables.end()) return found->second;
    // load runs while the lock is held, so a language is loaded at most once. std::map keeps its
    // nodes in place on insert, so the returned reference stays valid after the lock is released.
    return shared.tables.emplace(code, load(code)).first->second;
}

std::optional<std::string> lookup(const std::string& code, std::string_view key) {
    const Table& found = table(code);
    // Entries are never removed or changed once stored, so reading outside the lock is safe.
    if (auto entry = found.find(key); entry != found.end()) return entry->second;
    return std::nullopt;
}

void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    // The search resumes after the inserted value, so a value that contains the placeholder is not
    // replaced again: replacing {n} with {n}{n} in "{n}" gives "{n}{n}" and stops.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

}  // namespace

std::string Value::text() const {
    if (const auto* integer = std::get_if<std::int64_t>(&value_)) return std::to_string(*integer);
    if (const auto* number = std::get_if<double>(&value_)) {
        // Decimal notation as people read it (100000.0, not 1e+05); only the very large
        // and the very small are written with an exponent.
        const double magnitude = std::abs(*number);
        // For example, 100000.0 is plain: fixed notation prints 100000, which then gains .0. A
        // value of 1e20 takes the shortest form, 1e+20.
        const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
        std::array<char, 64> buffer{};
        const auto [end, error] =
            plain ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), *number, std::chars_format::fixed)
                  : std::to_chars(buffer.data(), buffer.data() + buffer.size(), *number);
        std::string result(buffer.data(), error == std::errc{} ? end : buffer.data());
        // The e of an exponent and the n of inf or nan keep those forms from gaining .0; only a
        // bare run of digits gets the fraction.
        if (result.find_first_of(".en") == std::string::npos) result += ".0";
        return result;
    }
    // Neither number alternative matched, so the variant holds a string.
    return std::get<std::string>(value_);
}

const std::vector<std::string>& languages() {
    static const std::vector<std::string> codes{"en", "pl", "de", "es", "fr", "it", "pt", "cs",
                                                "uk", "tr", "ru", "nl", "ja", "ko", "zh"};
    return codes;
}

const std::map<std::string, std::string>& names() {
    static const std::map<std::string, std::string> table{{"en", "English"},
                                                          {"pl", "Polski"},
                                                          {"de", "Deutsch"},
                                                          {"es", "Español"},
                                                          {"fr", "Français"},
                                                          {"it", "Italiano"},
                                                          {"pt", "Português (Brasil)"},
                                                          {"cs", "Čeština"},
                                                          {"uk", "Українська"},
                                                          {"tr", "Türkçe"},
                                                          {"ru", "Русский"},
                                                          {"nl", "Nederlands"},
                                                          {"ja", "日本語"},
                                                          {"ko", "한국어"},
                                                          {"zh", "简体中文"}};
    return table;
}

std::vector<std::string> preferredLanguages() {
    std::vector<std::string> preferred;
    auto addLocale = [&](const char* value) {
        if (!value || !*value) return;
        std::string name(value);
        // The codeset and the modifier are dropped: "pl_PL.UTF-8" becomes "pl_PL" and
        // "sr_RS@latin" becomes "sr_RS".
        name = name.substr(0, name.find_first_of(".@"));
        if (!name.empty() && name != "C" && name != "POSIX") preferred.push_back(name);
    };
    // LANGUAGE is a colon-separated list that is read in order ahead of the single-value
    // variables. Duplicates stay in the list; supported returns at the first match.
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::stringstream entries(list);
        for (std::string entry; std::getline(entries, entry, ':');) addLocale(entry.c_str());
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) addLocale(std::getenv(variable));
    return preferred;
}

std::string supported(const std::vector<std::string>& preferred) {
    const auto& codes = languages();
    for (const auto& language : preferred) {
        std::string lower = language;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Leading separators are skipped, and the code ends at the next - or _, or at the end of
        // the text. For example, "PT_br" lowers to "pt_br" and yields "pt"; a text made only of
        // separators is passed over.
        const auto start = lower.find_first_not_of("-_");
        if (start == std::string::npos) continue;
        const std::string first = lower.substr(start, lower.find_first_of("-_", start) - start);
        if (std::find(codes.begin(), codes.end(), first) != codes.end()) return first;
    }
    return "en";
}

std::string system() { return supported(preferredLanguages()); }

std::string current() {
    auto& shared = state();
    std::lock_guard guard(shared.lock);
    // system runs under the lock and reads the environment afresh on each call while no language
    // is chosen.
    return shared.chosen ? *shared.chosen : system();
}

void set(std::optional<std::string> code) {
    const auto& codes = languages();
    // Only an exact listed code counts: "PT" or "pt-BR" is not known and clears the choice.
    const bool known = code && std::find(codes.begin(), codes.end(), *code) != codes.end();
    auto& shared = state();
    std::lock_guard guard(shared.lock);
    shared.chosen = known ? std::move(code) : std::nullopt;
}

std::string locale() {
    const std::string code = current();
    if (code == "zh") return "zh-Hans";
    if (code == "pt") return "pt-BR";
    return code;
}

std::string text(std::string_view key, const Arguments& arguments) {
    const std::string code = current();
    auto found = lookup(code, key);
    // English is tried only when the current language lacks the key; if English lacks it too, the
    // key itself is shown.
    if (!found && code != "en") found = lookup("en", key);
    std::string result = found ? std::move(*found) : std::string(key);
    // Arguments are applied in their order, so text inserted by one can be filled by a later one:
    // "{a}" with a = "{b}" and then b = "x" gives "x".
    for (const auto& [name, value] : arguments) replaceAll(result, "{" + name + "}", value.text());
    return result;
}

}  // namespace L10n
