#pragma once
// What the menu-bar item shows. Stored by its text value.

#include <string>

#include "Quellis/support/TextEnum.h"

namespace morvane {

class MenuBarDisplay : public TextEnum<MenuBarDisplay> {
public:
    TEXT_ENUM_CASES(MenuBarDisplay, temperature, rpm, both, icon)

    // The localized name: "menubar." and the text value.
    std::string title() const;
};

MenuBarDisplay decodeMenuBarDisplay(const Json& json);

}  // namespace morvane
