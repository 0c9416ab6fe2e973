/*
 * Gives each menu-bar display choice a localized title under the key "menubar.<id>", and decodes
 * choices from JSON.
 */
#include "MorvaneFanControl/core/settings/MenuBarDisplay.h"

#include "Quellis/l10n/L10n.h"

namespace morvane {

std::string MenuBarDisplay::title() const { return L10n::text("menubar." + std::string(id())); }

MenuBarDisplay decodeMenuBarDisplay(const Json& json) { return MenuBarDisplay::decode(json, "menu-bar display"); }

}  // namespace morvane
