/*
 * Checks the pure functions behind the settings page with English text set. helperButtons maps
 * four helper flags to a button label and three flags, helperPills turns a HelperStatus and a time
 * into an ordered list of pills, and languageEntries lists the language choices with the system
 * entry first. Each test sets the language first because the expected labels are English strings.
 */
#include <gtest/gtest.h>

#include "MorvaneFanControl/screens/settings/SettingsContent.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::settingspage {
namespace {

TEST(SettingsContent, HelperButtonsPerState) {
    L10n::set("en");
    struct Case {
        // The four flags go to helperButtons in this order. Each row pairs them with the label and
        // the three flags the function must give back.
        bool ready, missing, older, installing;
        HelperButtons expected;
    } cases[] = {
        {false, true, false, false, {"Install Helper", true, false, true}},
        {true, false, false, false, {"Reinstall Helper", false, true, true}},
        {true, false, true, false, {"Reinstall Helper", true, true, true}},
        {false, false, false, false, {"Install Helper", true, true, true}},  // outdated or failed
        {true, false, false, true, {"Reinstall Helper", false, true, false}},
    };
    // The streamed flags name the failing row, which the expected struct alone would not.
    for (const auto& c : cases)
        EXPECT_EQ(helperButtons(c.ready, c.missing, c.older, c.installing), c.expected)
            << c.ready << c.missing << c.older << c.installing;
}

TEST(SettingsContent, HelperPills) {
    L10n::set("en");
    // A fixed point after the epoch, so that fuseUntil can be set one second later than it or
    // equal to it.
    const Date now = Date{} + std::chrono::hours(1000);
    HelperStatus status;
    status.version = "2";
    status.clientCheck = "certificate";
    EXPECT_EQ(helperPills(status, now), (std::vector<PillSpec>{{"Version 2", "shippingbox", Tint::tide},
                                                               {"Signature checked", "checkmark.seal", Tint::tide}}));

    status.clientCheck = "identifier";
    // The second status adds the optional pills. An "identifier" check turns the second pill into
    // the development one, and a nonzero revert count and a fuse ending after now add two more,
    // all tinted accent2.
    status.reverts = 3;
    status.fuseUntil = now + std::chrono::seconds(1);
    const auto pills = helperPills(status, now);
    ASSERT_EQ(pills.size(), 4u);
    EXPECT_EQ(pills[1], (PillSpec{"Development build", "checkmark.seal", Tint::accent2}));
    EXPECT_EQ(pills[2], (PillSpec{"Re-applied 3×", "arrow.uturn.backward", Tint::accent2}));
    EXPECT_EQ(pills[3], (PillSpec{"Fuse active", "flame", Tint::accent2}));

    status.reverts = 0;
    // The fuse pill needs an end strictly later than now, so an equal time drops it. With zero
    // reverts as well, only the version and check pills remain.
    status.fuseUntil = now;  // not later than now
    EXPECT_EQ(helperPills(status, now).size(), 2u);
}

TEST(SettingsContent, LanguageEntriesStartWithTheSystemByItsOwnName) {
    L10n::set("en");
    const auto entries = languageEntries();
    // There is one entry for each known language plus the leading system entry. The system entry's
    // code is empty, so choosing it stores no language.
    ASSERT_EQ(entries.size(), L10n::languages().size() + 1);
    EXPECT_EQ(entries[0].code, std::nullopt);
    EXPECT_EQ(entries[0].label, L10n::text("settings.languageSystem", {{"name", L10n::names().at(L10n::system())}}));
    for (std::size_t i = 0; i < L10n::languages().size(); ++i) {
        EXPECT_EQ(entries[i + 1].code, L10n::languages()[i]);
        EXPECT_EQ(entries[i + 1].label, L10n::names().at(L10n::languages()[i]));
    }
}

}  // namespace
}  // namespace morvane::settingspage
