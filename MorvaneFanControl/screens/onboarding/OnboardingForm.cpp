#include "MorvaneFanControl/screens/onboarding/OnboardingForm.h"

namespace morvane {

void OnboardingForm::finish(bool install, const OnboardingActions& actions) const {
    // Each answer is its own write, read afresh, as each write runs the
    // model's reaction to the change.
    auto write = [&](auto change) {
        Settings settings = actions.settings();
        change(settings);
        actions.setSettings(settings);
    };
    write([](Settings& s) { s.acceptedTerms = true; });
    write([this](Settings& s) { s.telemetry = diagnostics_ == true; });
    write([](Settings& s) { s.onboardingDone = true; });

    if (actions.settings().notifications) {
        if (!actions.notifierConfigured()) actions.configureNotifier();
        actions.requestNotificationPermission();
    }
    if (openAtLogin_ && !actions.loginItemEnabled()) {
        const bool ok = !actions.setLoginItem(true).has_value();
        actions.event("login_item", Json{{"ok", ok}});
    }
    actions.event("onboarding", Json{{"install", install}});
    if (install && !actions.helperReady()) actions.installHelper();
}

}  // namespace morvane
