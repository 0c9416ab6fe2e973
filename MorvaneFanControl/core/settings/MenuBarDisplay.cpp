#include "MorvaneFanControl/core/settings/MenuBarDisplay.h"

#include <string>

#include "MorvaneFanControl/core/support/EnumText.h"

namespace morvane {

namespace {

constexpr std::array<std::string_view, 4> ids{"temperature", "rpm", "both", "icon"};

}  // namespace

std::optional<MenuBarDisplay> MenuBarDisplay::from(std::string_view text) {
    return EnumText::from<MenuBarDisplay>(ids, text);
}

std::string_view MenuBarDisplay::id() const { return ids[value_]; }

void to_json(Json& json, MenuBarDisplay display) { json = std::string(display.id()); }

MenuBarDisplay decodeMenuBarDisplay(const Json& json) {
    return EnumText::decode<MenuBarDisplay>(ids, json, "menu-bar display");
}

}  // namespace morvane
