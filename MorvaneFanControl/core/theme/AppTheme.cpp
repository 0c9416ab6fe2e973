#include "MorvaneFanControl/core/theme/AppTheme.h"

#include "MorvaneFanControl/core/support/EnumText.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace {

constexpr std::array<std::string_view, 5> themeIds{"morvane", "graphite", "ocean", "terminal", "paper"};
constexpr std::array<std::string_view, 3> appearanceIds{"system", "light", "dark"};

}  // namespace

std::optional<AppTheme> AppTheme::from(std::string_view text) { return EnumText::from<AppTheme>(themeIds, text); }

std::string_view AppTheme::id() const { return themeIds[value_]; }

std::string AppTheme::title() const { return L10n::text("theme." + std::string(id())); }

void to_json(Json& json, AppTheme theme) { json = std::string(theme.id()); }

AppTheme decodeAppTheme(const Json& json) { return EnumText::decode<AppTheme>(themeIds, json, "theme"); }

std::optional<AppAppearance> AppAppearance::from(std::string_view text) {
    return EnumText::from<AppAppearance>(appearanceIds, text);
}

std::string_view AppAppearance::id() const { return appearanceIds[value_]; }

void to_json(Json& json, AppAppearance appearance) { json = std::string(appearance.id()); }

AppAppearance decodeAppAppearance(const Json& json) {
    return EnumText::decode<AppAppearance>(appearanceIds, json, "appearance");
}

}  // namespace morvane
