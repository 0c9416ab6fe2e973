/*
 * Converts the menu-bar display choice to and from its string id through a table indexed by the
 * case's value, and writes it as a JSON string; decoding an unknown id throws DecodeError naming
 * that id.
 */
#include "MorvaneFanControl/core/MenuBarDisplay.h"

#include <string>

namespace {

constexpr std::array<std::string_view, 4> ids{"temperature", "rpm", "both", "icon"};

}  // namespace

std::optional<MenuBarDisplay> MenuBarDisplay::from(std::string_view text) {
    for (const auto display : allCases) {
        if (ids[display] == text) return MenuBarDisplay(display);
    }
    return std::nullopt;
}

std::string_view MenuBarDisplay::id() const { return ids[value_]; }

void to_json(Json& json, MenuBarDisplay display) { json = std::string(display.id()); }

MenuBarDisplay decodeMenuBarDisplay(const Json& json) {
    const auto text = JsonRead::text(json, "menuBar");
    const auto display = MenuBarDisplay::from(text);
    if (!display) throw DecodeError("unknown menu-bar display \"" + text + "\"");
    return *display;
}
