/*
 * Tests the onboarding sheet widget on top of OnboardingActions. Finishes keeps the stored
 * settings, collects only "onboarding" events and counts installs; every other action answers that
 * its step is already done, except that the helper is reported not ready. The view also takes a
 * function that opens URLs, which the licence link uses. Tests click the terms box, the answer
 * choices and the two final buttons, then check enabling, layout positions and what finishing
 * stored.
 */
#include <gtest/gtest.h>

#include <QCheckBox>

#include "MorvaneFanControl/screens/onboarding/OnboardingView.h"
#include "MorvaneFanControl/screens/windows/RowButton.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"

namespace morvane {
namespace {

// Actions that only remember how finishing went.
struct Finishes {
    Settings stored;
    std::vector<Json> onboardingEvents;
    int installs = 0;
    OnboardingActions actions() {
        return {
            .settings = [this] { return stored; },
            .setSettings = [this](const Settings& s) { stored = s; },
            .notifierConfigured = [] { return true; },
            .configureNotifier = [] {},
            .requestNotificationPermission = [] {},
            .loginItemEnabled = [] { return true; },
            .setLoginItem = [](bool) { return std::optional<std::string>(); },
            .event =
                [this](const std::string& type, const Json& data) {
                    if (type == "onboarding") onboardingEvents.push_back(data);
                },
            .helperReady = [] { return false; },
            .installHelper = [this] { ++installs; },
        };
    }
};

TEST(OnboardingView, ButtonsFollowTheTermsAndTheAnswer) {
    Finishes f;
    OnboardingView view(f.actions(), [](const QUrl&) {});
    // The two final buttons enable and disable together, so the check needs both.
    auto enabled = [&] { return view.readOnlyButton()->isEnabled() && view.startButton()->isEnabled(); };
    EXPECT_EQ(view.width(), OnboardingView::sheetWidth);
    EXPECT_TRUE(view.loginBox()->isChecked()) << "opening at login is offered ticked";
    EXPECT_FALSE(enabled());
    view.termsBox()->click();
    EXPECT_FALSE(enabled());
    view.choice(true)->click();
    EXPECT_TRUE(enabled());
    view.choice(false)->click();
    // The view's form follows whichever answer was clicked last.
    EXPECT_EQ(view.form().diagnostics(), false);
    // The terms box toggles: a second click unticks it and disables both buttons again.
    view.termsBox()->click();
    EXPECT_FALSE(view.readOnlyButton()->isEnabled());
    EXPECT_FALSE(view.startButton()->isEnabled());
}

// The rows start at the sheet's leading padding like the title and the
// points, in a language with short labels as in one with long ones.
TEST(OnboardingView, TermsAndAnswerRowsLeadLikeTheRestOfTheStack) {
    Finishes f;
    OnboardingView view(f.actions(), [](const QUrl&) {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    const int leading = view.loginBox()->x();
    // 28 pixels is the sheet's leading padding, shared by every row.
    EXPECT_EQ(leading, 28);
    EXPECT_EQ(view.termsBox()->x(), leading);
    EXPECT_EQ(view.choice(true)->x(), leading);
    EXPECT_EQ(view.readOnlyButton()->x(), leading);
    // Worked: if the terms box's right edge is at x = 100, the link sits at 100 + 1 + 10 = 111,
    // just past the box plus a 10-pixel gap.
    EXPECT_EQ(view.licenceLink()->x(), view.termsBox()->geometry().right() + 1 + 10)
        << "the link follows the check box";
}

TEST(OnboardingView, EachButtonFinishesOnceWithItsInstallFlag) {
    for (bool start : {false, true}) {
        Finishes f;
        OnboardingView view(f.actions(), [](const QUrl&) {});
        view.termsBox()->click();
        view.choice(false)->click();
        MorvaneButton* button = start ? view.startButton() : view.readOnlyButton();
        // The second click must not finish again, so only one onboarding event and at most one
        // install may follow.
        button->click();
        button->click();
        ASSERT_EQ(f.onboardingEvents.size(), 1u) << "start=" << start;
        EXPECT_EQ(f.onboardingEvents[0], (Json{{"install", start}}));
        // Only the start button installs. The stub reports the helper not ready, so the install
        // runs once.
        EXPECT_EQ(f.installs, start ? 1 : 0);
        EXPECT_TRUE(f.stored.onboardingDone);
        // The "don't send" answer leaves telemetry false whichever button is pressed.
        EXPECT_FALSE(f.stored.telemetry);
    }
}

TEST(OnboardingView, LicenceLinkOpensTheLicenceText) {
    Finishes f;
    std::vector<QUrl> opened;
    OnboardingView view(f.actions(), [&](const QUrl& url) { opened.push_back(url); });
    view.licenceLink()->click();
    ASSERT_EQ(opened.size(), 1u) << "the source tree's resources hold the default text";
    // The opened URL must be a local file whose name ends in .txt.
    EXPECT_TRUE(opened[0].toLocalFile().endsWith(".txt"));
}

}  // namespace
}  // namespace morvane
