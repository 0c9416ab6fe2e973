/*
 * Localizes a theme's name by the key "theme." plus its text, and decodes themes from JSON.
 */
#include "MorvaneFanControl/core/theme/AppTheme.h"

#include "Quellis/l10n/L10n.h"

namespace morvane {

std::string AppTheme::title() const { return L10n::text("theme." + std::string(id())); }

AppTheme decodeAppTheme(const Json& json) { return AppTheme::decode(json, "theme"); }

}  // namespace morvane
