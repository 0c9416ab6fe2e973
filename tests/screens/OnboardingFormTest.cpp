/*
 * Tests the onboarding form's state and the ordered side effects that its finish step runs through
 * OnboardingActions. The form can finish only with the terms ticked and an answer chosen; finish
 * takes an install flag and the actions. Recording logs every action as a string, including the
 * settings written at each call. Tests then compare the whole ordered log: three settings writes,
 * notifier setup, permission request, login item, events and finally the helper install, with each
 * step skipped when it is already done or switched off.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MorvaneFanControl/screens/onboarding/OnboardingForm.h"

namespace morvane {
namespace {

// Services that log every call in order, with the settings as written.
struct Recording {
    // Stands for the saved settings: settings returns it and setSettings overwrites it, so later
    // reads see earlier writes.
    Settings stored;
    bool configured = false;
    bool loginEnabled = false;
    bool ready = false;
    // Returned by setLoginItem: a message means the login item failed, and nullopt means it
    // worked.
    std::optional<std::string> loginFailure;
    std::vector<std::string> calls;

    OnboardingActions actions() {
        return {
            .settings = [this] { return stored; },
            .setSettings =
                [this](const Settings& s) {
                    // std::to_string prints the booleans as 0 or 1, which the expected strings
                    // rely on.
                    calls.push_back("settings terms=" + std::to_string(s.acceptedTerms) + " telemetry=" +
                                    std::to_string(s.telemetry) + " done=" + std::to_string(s.onboardingDone));
                    stored = s;
                },
            .notifierConfigured = [this] { return configured; },
            .configureNotifier =
                [this] {
                    configured = true;
                    calls.push_back("configure notifier");
                },
            .requestNotificationPermission = [this] { calls.push_back("ask permission"); },
            .loginItemEnabled = [this] { return loginEnabled; },
            .setLoginItem =
                [this](bool on) {
                    calls.push_back(std::string("login item ") + (on ? "on" : "off"));
                    return loginFailure;
                },
            .event = [this](std::string type, Json data) { calls.push_back("event " + type + " " + data.dump()); },
            .helperReady = [this] { return ready; },
            .installHelper = [this] { calls.push_back("install helper"); },
        };
    }
};

// The terms are ticked and the answer is chosen, so canFinish holds.
OnboardingForm answered(bool send) {
    OnboardingForm form;
    form.setTerms(true);
    form.choose(send);
    return form;
}

TEST(OnboardingForm, FinalButtonsNeedTermsAndAnAnswer) {
    OnboardingForm form;
    EXPECT_FALSE(form.canFinish());
    form.setTerms(true);
    EXPECT_FALSE(form.canFinish()) << "terms alone";
    form.setTerms(false);
    form.choose(false);
    EXPECT_FALSE(form.canFinish()) << "answer alone";
    // Both conditions must hold together, and unticking the terms afterwards withdraws the right
    // to finish.
    form.setTerms(true);
    EXPECT_TRUE(form.canFinish());
    form.setTerms(false);
    EXPECT_FALSE(form.canFinish()) << "terms unticked again";
}

TEST(OnboardingForm, ChoicesActAsRadioButtonsWithNoWayBack) {
    OnboardingForm form;
    EXPECT_FALSE(form.selected(true));
    EXPECT_FALSE(form.selected(false));
    form.choose(true);
    // A second choice replaces the first, but there is no way back to having no answer.
    form.choose(false);
    EXPECT_EQ(form.diagnostics(), false);
    EXPECT_TRUE(form.selected(false));
    EXPECT_FALSE(form.selected(true));
}

TEST(OnboardingForm, StartRunsEveryStepInOrder) {
    Recording r;
    // After the three settings writes, the last of which marks onboarding done, the log shows: the
    // notifier is configured because it was not yet, permission is asked, the login item is
    // switched on and reported, and the helper is installed last.
    answered(true).finish(true, r.actions());
    EXPECT_EQ(r.calls, (std::vector<std::string>{
                           "settings terms=1 telemetry=1 done=0",
                           "settings terms=1 telemetry=1 done=0",
                           "settings terms=1 telemetry=1 done=1",
                           "configure notifier",
                           "ask permission",
                           "login item on",
                           R"(event login_item {"ok":true})",
                           R"(event onboarding {"install":true})",
                           "install helper",
                       }));
}

TEST(OnboardingForm, ReadOnlyWithDontSendStoresNoConsentAndInstallsNothing) {
    Recording r;
    // Telemetry stored as true beforehand shows that the "don't send" answer writes it back as 0
    // in the second settings write.
    r.stored.telemetry = true;
    r.configured = true;
    // Because the notifier is already configured, no configure call appears, and install false
    // leaves out the helper install.
    answered(false).finish(false, r.actions());
    EXPECT_EQ(r.calls, (std::vector<std::string>{
                           "settings terms=1 telemetry=1 done=0",
                           "settings terms=1 telemetry=0 done=0",
                           "settings terms=1 telemetry=0 done=1",
                           "ask permission",
                           "login item on",
                           R"(event login_item {"ok":true})",
                           R"(event onboarding {"install":false})",
                       }));
    EXPECT_FALSE(r.stored.telemetry);
    EXPECT_TRUE(r.stored.onboardingDone);
}

TEST(OnboardingForm, SkipsWhatIsAlreadyDoneOrSwitchedOff) {
    Recording r;
    // Notifications off skip the permission request, an enabled login item skips setLoginItem, and
    // a ready helper skips the installer. The onboarding event still reports install true.
    r.stored.notifications = false;
    r.loginEnabled = true;
    r.ready = true;
    answered(true).finish(true, r.actions());
    EXPECT_EQ(r.calls, (std::vector<std::string>{
                           "settings terms=1 telemetry=1 done=0",
                           "settings terms=1 telemetry=1 done=0",
                           "settings terms=1 telemetry=1 done=1",
                           R"(event onboarding {"install":true})",
                       }))
        << "no permission request, no login item, no installer for a ready helper";
}

TEST(OnboardingForm, LoginItemUntickedOrFailing) {
    Recording unticked;
    auto form = answered(true);
    // With open at login unticked, no logged call mentions the login item at all.
    form.setOpenAtLogin(false);
    form.finish(false, unticked.actions());
    for (const auto& call : unticked.calls) EXPECT_EQ(call.find("login"), std::string::npos) << call;

    Recording failing;
    failing.loginFailure = "no autostart folder";
    // The failure message makes the login_item event report ok false, and every later step still
    // runs.
    answered(true).finish(true, failing.actions());
    EXPECT_NE(std::find(failing.calls.begin(), failing.calls.end(), R"(event login_item {"ok":false})"),
              failing.calls.end());
    EXPECT_EQ(failing.calls.back(), "install helper") << "a failed step skips nothing after it";
}

}  // namespace
}  // namespace morvane
