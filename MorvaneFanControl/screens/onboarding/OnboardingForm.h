#pragma once
// The answers of the first-run sheet and what ending it does. The sheet's
// widgets hold one form; nothing is stored until finish runs.
#include <functional>
#include <optional>
#include <string>

#include "MorvaneFanControl/core/settings/Settings.h"
#include "platform/json/Json.h"

namespace morvane {

// What finishing the sheet reaches; the sheet wires the real services, tests
// record the calls.
struct OnboardingActions {
    std::function<Settings()> settings;
    // Assigns the whole settings record (saved and applied by the model).
    std::function<void(const Settings&)> setSettings;
    // Whether the notifier is hooked up to the notification centre.
    std::function<bool()> notifierConfigured;
    // Hooks the notifier up to the notification centre.
    std::function<void()> configureNotifier;
    // Asks the user to allow alerts and sounds; the notifier records the answer.
    std::function<void()> requestNotificationPermission;
    std::function<bool()> loginItemEnabled;
    // None on success, else the failure's description.
    std::function<std::optional<std::string>(bool)> setLoginItem;
    std::function<void(std::string type, Json data)> event;
    std::function<bool()> helperReady;
    // Runs the helper installer; it reports its own outcome.
    std::function<void()> installHelper;
};

class OnboardingForm {
public:
    // The fuse temperature named in the fourth point.
    static constexpr int fuseCelsius = 100;

    bool terms() const { return terms_; }
    void setTerms(bool accepted) { terms_ = accepted; }
    bool openAtLogin() const { return openAtLogin_; }
    void setOpenAtLogin(bool open) { openAtLogin_ = open; }
    // None until answered; once answered it never returns to none.
    std::optional<bool> diagnostics() const { return diagnostics_; }
    void choose(bool send) { diagnostics_ = send; }
    // Whether a choice button shows as selected.
    bool selected(bool value) const { return diagnostics_ == value; }

    // The final buttons need the terms accepted and the question answered.
    bool canFinish() const { return terms_ && diagnostics_.has_value(); }

    // Stores the answers and runs the follow-ups, in their fixed order;
    // install is true for the start button. Nothing is skipped when a step fails.
    void finish(bool install, const OnboardingActions& actions) const;

private:
    bool terms_ = false;
    std::optional<bool> diagnostics_;
    bool openAtLogin_ = true;
};

}  // namespace morvane
