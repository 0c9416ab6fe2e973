/*
 * Checks that the app's sections keep their order, raw names and localized titles, and that
 * looking a section up by raw name round-trips.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MorvaneFanControl/screens/windows/AppSection.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {
namespace {

TEST(AppSection, RawValuesTitlesAndOrder) {
    L10n::set("en");
    const std::vector<std::string> raw{"overview", "profiles", "sensors", "rules", "settings"};
    ASSERT_EQ(AppSections::allCases.size(), raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto section = AppSections::allCases[i];
        EXPECT_EQ(AppSections::rawValue(section), raw[i]);
        EXPECT_EQ(AppSections::fromRaw(raw[i]), section);
        EXPECT_EQ(AppSections::title(section), L10n::text("nav." + raw[i]));
    }
    // Lookup by raw name is exact: a capitalized name or an empty string gives nullopt rather than
    // some default section.
    EXPECT_EQ(AppSections::fromRaw("Overview"), std::nullopt);
    EXPECT_EQ(AppSections::fromRaw(""), std::nullopt);
}

}  // namespace
}  // namespace morvane
