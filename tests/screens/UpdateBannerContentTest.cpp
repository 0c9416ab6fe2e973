/*
 * Tests UpdateBannerContent::make, which turns an update phase, an optional release and a compact
 * flag into the banner's optional content: whether a banner shows at all, its title, its button
 * label and enabled state, and its note. Tests that compare localized strings set English first,
 * because their expected values come from L10n::text.
 */
#include <gtest/gtest.h>

#include "MorvaneFanControl/screens/update/UpdateBannerContent.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {
namespace {

// Builds a release with version 1.4.0 and build 140. Notes stay as given, so a missing list
// (nullopt) and an empty list can be told apart.
UpdateRelease release(std::optional<std::vector<std::string>> notes) {
    UpdateRelease r;
    r.version = "1.4.0";
    r.build = 140;
    r.notes = std::move(notes);
    return r;
}

TEST(UpdateBannerContent, ShowsOnlyWhileAnUpdateIsUnderWayOrOffered) {
    L10n::set("en");
    const auto r = release(std::vector<std::string>{"Quieter curves"});
    struct Case {
        UpdatePhase phase;
        bool shown;
    };
    // Walks every phase listed here: only available, downloading and installing yield content, and
    // every other phase, including a failure with a message, yields none.
    for (const auto& [phase, shown] :
         {Case{UpdatePhase::idle, false}, Case{UpdatePhase::checking, false}, Case{UpdatePhase::upToDate, false},
          Case{UpdatePhase::failure("offline"), false}, Case{UpdatePhase::available, true},
          Case{UpdatePhase::downloading, true}, Case{UpdatePhase::installing, true}})
        EXPECT_EQ(UpdateBannerContent::make(phase, r, false).has_value(), shown) << phase;
    // Even in the available phase, a missing release gives no banner.
    EXPECT_FALSE(UpdateBannerContent::make(UpdatePhase::available, std::nullopt, false)) << "no release, no banner";
}

TEST(UpdateBannerContent, ButtonInstallsOnlyWhileAvailable) {
    L10n::set("en");
    const auto r = release(std::nullopt);
    auto offered = UpdateBannerContent::make(UpdatePhase::available, r, false);
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->title, L10n::text("update.available", {{"version", "1.4.0"}}));
    EXPECT_EQ(offered->button, L10n::text("update.install"));
    EXPECT_TRUE(offered->enabled);
    // While downloading or installing, the button shows the helper's installing text and is
    // disabled, so it cannot start a second install.
    for (auto phase : {UpdatePhase::downloading, UpdatePhase::installing}) {
        auto busy = UpdateBannerContent::make(phase, r, false);
        ASSERT_TRUE(busy);
        EXPECT_EQ(busy->button, L10n::text("helper.installing"));
        EXPECT_FALSE(busy->enabled);
    }
}

TEST(UpdateBannerContent, FullFormShowsTheFirstNoteOnly) {
    const auto notes = release(std::vector<std::string>{"First", "Second"});
    EXPECT_EQ(UpdateBannerContent::make(UpdatePhase::available, notes, false)->note, "First");
    // The compact form drops the note even when notes exist.
    EXPECT_EQ(UpdateBannerContent::make(UpdatePhase::available, notes, true)->note, std::nullopt) << "compact";
    const auto empty = release(std::vector<std::string>{});
    // Both an empty notes list and a missing one give no note.
    EXPECT_EQ(UpdateBannerContent::make(UpdatePhase::available, empty, false)->note, std::nullopt);
    EXPECT_EQ(UpdateBannerContent::make(UpdatePhase::available, release(std::nullopt), false)->note, std::nullopt);
}

}  // namespace
}  // namespace morvane
