#pragma once
// The colour theme. Stored by its text value.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Json.h"

namespace morvane {

class AppTheme {
public:
    enum Value : std::uint8_t { morvane, graphite, ocean, terminal, paper };

    constexpr AppTheme(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static constexpr std::array<Value, 5> allCases{morvane, graphite, ocean, terminal, paper};
    static std::optional<AppTheme> from(std::string_view text);

    std::string_view id() const;
    std::string title() const;
    // Themes without a light variant.
    constexpr bool darkOnly() const { return value_ == ocean || value_ == terminal; }

private:
    Value value_;
};

void to_json(Json& json, AppTheme theme);
AppTheme decodeAppTheme(const Json& json);

// The user's light or dark choice. Stored by its text value.
class AppAppearance {
public:
    enum Value : std::uint8_t { system, light, dark };

    constexpr AppAppearance(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static constexpr std::array<Value, 3> allCases{system, light, dark};
    static std::optional<AppAppearance> from(std::string_view text);

    std::string_view id() const;

private:
    Value value_;
};

void to_json(Json& json, AppAppearance appearance);
AppAppearance decodeAppAppearance(const Json& json);

// The appearance a colour is drawn in: aqua (light) or dark aqua.
enum class Appearance : std::uint8_t { light, dark };

}  // namespace morvane
