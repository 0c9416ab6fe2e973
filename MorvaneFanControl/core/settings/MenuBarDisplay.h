#pragma once
// What the menu-bar item shows. Stored by its text value.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/json/Json.h"

namespace morvane {

class MenuBarDisplay {
public:
    enum Value : std::uint8_t { temperature, rpm, both, icon };

    constexpr MenuBarDisplay(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static constexpr std::array<Value, 4> allCases{temperature, rpm, both, icon};
    static std::optional<MenuBarDisplay> from(std::string_view text);

    std::string_view id() const;

private:
    Value value_;
};

void to_json(Json& json, MenuBarDisplay display);
MenuBarDisplay decodeMenuBarDisplay(const Json& json);

}  // namespace morvane
