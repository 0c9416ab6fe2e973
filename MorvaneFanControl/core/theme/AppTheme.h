#pragma once
// The colour theme. Stored by its text value.

#include <string>

#include "Quellis/support/TextEnum.h"

namespace morvane {

class AppTheme : public TextEnum<AppTheme> {
public:
    TEXT_ENUM_CASES(AppTheme, morvane, graphite, ocean, terminal, paper)

    // The localized name: "theme." and the text value.
    std::string title() const;
    // Themes without a light variant.
    constexpr bool darkOnly() const { return value_ == ocean || value_ == terminal; }
};

AppTheme decodeAppTheme(const Json& json);

}  // namespace morvane
