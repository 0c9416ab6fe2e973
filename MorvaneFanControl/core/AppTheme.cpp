/*
 * Maps the theme and appearance cases to and from stable string ids by indexing fixed tables, and
 * writes them as JSON strings. Decoding throws DecodeError for an unknown id rather than falling
 * back to a default.
 */
#include "MorvaneFanControl/core/AppTheme.h"

#include "Quellis/l10n/L10n.h"

namespace {

// Each id's position must equal its case's value, since both from() and id() index these tables by
// it.
constexpr std::array<std::string_view, 5> themeIds{"morvane", "graphite", "ocean", "terminal", "paper"};
constexpr std::array<std::string_view, 3> appearanceIds{"system", "light", "dark"};

}  // namespace

std::optional<AppTheme> AppTheme::from(std::string_view text) {
    // A linear, exact comparison: a differently cased id such as "Ocean" finds nothing and yields
    // nullopt.
    for (const auto theme : allCases) {
        if (themeIds[theme] == text) return AppTheme(theme);
    }
    return std::nullopt;
}

std::string_view AppTheme::id() const { return themeIds[value_]; }

// The localized key is "theme." plus the id, so the ocean theme reads "theme.ocean".
std::string AppTheme::title() const { return L10n::text("theme." + std::string(id())); }

void to_json(Json& json, AppTheme theme) { json = std::string(theme.id()); }

AppTheme decodeAppTheme(const Json& json) {
    const auto text = JsonRead::text(json, "theme");
    const auto theme = AppTheme::from(text);
    if (!theme) throw DecodeError("unknown theme \"" + text + "\"");
    return *theme;
}

std::optional<AppAppearance> AppAppearance::from(std::string_view text) {
    for (const auto appearance : allCases) {
        if (appearanceIds[appearance] == text) return AppAppearance(appearance);
    }
    return std::nullopt;
}

std::string_view AppAppearance::id() const { return appearanceIds[value_]; }

void to_json(Json& json, AppAppearance appearance) { json = std::string(appearance.id()); }

AppAppearance decodeAppAppearance(const Json& json) {
    const auto text = JsonRead::text(json, "appearance");
    const auto appearance = AppAppearance::from(text);
    if (!appearance) throw DecodeError("unknown appearance \"" + text + "\"");
    return *appearance;
}
