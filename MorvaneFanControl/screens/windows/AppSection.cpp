/*
 * Maps each main-window section to its raw name, its localized title and its symbol name, and
 * parses a raw name back by trying every entry of allCases.
 */
#include "MorvaneFanControl/screens/windows/AppSection.h"

#include "Quellis/l10n/L10n.h"

namespace morvane::AppSections {

std::string_view rawValue(AppSection section) {
    switch (section) {
        case AppSection::overview: return "overview";
        case AppSection::profiles: return "profiles";
        case AppSection::sensors: return "sensors";
        case AppSection::rules: return "rules";
        case AppSection::settings: return "settings";
    }
    // Reached only for a value outside the five enumerators, which then reads as overview.
    return "overview";
}

std::optional<AppSection> fromRaw(std::string_view raw) {
    for (auto section : allCases)
        if (rawValue(section) == raw) return section;
    return std::nullopt;
}

// For example, settings gives the key nav.settings.
std::string title(AppSection section) { return L10n::text("nav." + std::string(rawValue(section))); }

std::string_view symbol(AppSection section) {
    switch (section) {
        case AppSection::overview: return "gauge.with.dots.needle.50percent";
        case AppSection::profiles: return "slider.horizontal.3";
        case AppSection::sensors: return "thermometer.medium";
        case AppSection::rules: return "wand.and.stars";
        case AppSection::settings: return "gearshape";
    }
    return "gearshape";
}

}  // namespace morvane::AppSections
