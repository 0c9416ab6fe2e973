#pragma once
// The one entry to user-visible text: dotted keys looked up in the table of the
// language in force, English as the fallback, "{name}" placeholders filled in.
// Any thread may call these functions.

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace L10n {

// One argument value: an integer, a 64-bit float or a text.
class Value {
public:
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T value)
        : value_(static_cast<std::int64_t>(value)) {}
    template <std::floating_point T>
    Value(T value) : value_(static_cast<double>(value)) {}
    Value(std::string value) : value_(std::move(value)) {}
    Value(std::string_view value) : value_(std::string(value)) {}
    Value(const char* value) : value_(std::string(value)) {}

    // The default text form: digits for an integer, a float with its fraction
    // (55.0, 71.5), a text as itself.
    std::string text() const;

private:
    std::variant<std::int64_t, double, std::string> value_;
};

// Arguments in their own order.
using Arguments = std::vector<std::pair<std::string, Value>>;

// Supported language codes, in picker order, and each language's own name.
const std::vector<std::string>& languages();
const std::map<std::string, std::string>& names();

// The chosen language when set, else the system's.
std::string current();
// The system's language as a supported code; computed on every call.
std::string system();
// The first supported language among preferred ones ("pt-PT" gives "pt"), else "en".
std::string supported(const std::vector<std::string>& preferred);
// The platform's preferred languages, most preferred first: LANGUAGE, then
// LC_ALL, LC_MESSAGES and LANG ("pl_PL.UTF-8" reads as "pl_PL").
std::vector<std::string> preferredLanguages();

// Chooses a language; an unsupported code or none follows the system again.
void set(std::optional<std::string> code);

// The locale name for the current language: "zh-Hans" for zh, "pt-BR" for pt.
std::string locale();

std::string text(std::string_view key, const Arguments& arguments = {});

}  // namespace L10n
