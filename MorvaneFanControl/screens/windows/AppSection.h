#pragma once
// The sections of the main window, in sidebar order.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

enum class AppSection { overview, profiles, sensors, rules, settings };

namespace AppSections {

inline constexpr std::array<AppSection, 5> allCases{AppSection::overview, AppSection::profiles, AppSection::sensors,
                                                    AppSection::rules, AppSection::settings};

// "overview", "profiles", ...; also the section's identity.
std::string_view rawValue(AppSection section);
// Exactly the five raw values make a section.
std::optional<AppSection> fromRaw(std::string_view raw);
// The localized title ("nav." and the raw value).
std::string title(AppSection section);
// The symbol name shown beside the title.
std::string_view symbol(AppSection section);

}  // namespace AppSections
}  // namespace morvane
