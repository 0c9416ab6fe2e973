/*
 * Tests updateState, which maps an update phase and an optional release to the settings page's
 * state: a status line, whether a check button shows, a failure flag, and the available release's
 * title and bulleted notes.
 */
#include <gtest/gtest.h>

#include "MorvaneFanControl/screens/settings/UpdateState.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::settingspage {
namespace {

TEST(UpdateState, PerPhase) {
    L10n::set("en");
    UpdateRelease release;
    release.version = "1.4";
    release.build = 40;
    release.notes = std::vector<std::string>{"Faster", "Smaller"};

    // The idle phase yields a default-constructed state.
    EXPECT_EQ(updateState(UpdatePhase::idle, release), UpdateState{});
    EXPECT_EQ(updateState(UpdatePhase::checking, std::nullopt).line, "Checking for updates…");
    EXPECT_TRUE(updateState(UpdatePhase::checking, std::nullopt).checkNow);
    EXPECT_EQ(updateState(UpdatePhase::installing, release).line, L10n::text("helper.installing"));

    // A failure shows its own message as the line, marks the state as failed, and offers the check
    // again.
    const UpdateState failed = updateState(UpdatePhase::failure("No network"), std::nullopt);
    EXPECT_EQ(failed.line, "No network");
    EXPECT_TRUE(failed.failure);
    EXPECT_TRUE(failed.checkNow);

    // An available release shows no status line and no check button. Its title combines version
    // and build, as in "Version 1.4 (40)", and each note gets a "• " prefix.
    const UpdateState available = updateState(UpdatePhase::available, release);
    EXPECT_FALSE(available.checkNow);
    EXPECT_FALSE(available.line);
    ASSERT_TRUE(available.available);
    EXPECT_EQ(available.available->title, "Version 1.4 (40) is available");
    EXPECT_EQ(available.available->notes, (std::vector<std::string>{"• Faster", "• Smaller"}));

    // Without notes, the available state's note list is empty.
    release.notes.reset();
    EXPECT_TRUE(updateState(UpdatePhase::available, release).available->notes.empty());
    // Available without a release shows nothing, and still no check button.
    EXPECT_EQ(updateState(UpdatePhase::available, std::nullopt),
              (UpdateState{std::nullopt, false, std::nullopt, false}));
}

}  // namespace
}  // namespace morvane::settingspage
