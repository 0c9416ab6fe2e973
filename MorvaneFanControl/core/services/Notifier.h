#pragma once
// The application's user notifications: the helper's temperature fuse has
// tripped, the machine has been very hot for a while, the helper has stopped
// working. The rules look at every new reading on the main thread.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/support/UserDefaults.h"
#include "Quellis/protocol/HelperStatus.h"
#include "Quellis/readings/ThermalSnapshot.h"
#include "Quellis/support/Clock.h"

namespace morvane {

class HelperClient;

// Where notifications are shown.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;
    // Shows one notification at once with the default sound; failures are not reported.
    virtual void add(const std::string& identifier, const std::string& title, const std::string& body) = 0;
    // Asks whether alerts and sounds may be shown; answer may run on any thread.
    virtual void requestAuthorization(std::function<void(bool granted)> answer) = 0;
};

class Notifier : public QObject {
    Q_OBJECT
public:
    static constexpr double hotCelsius = 95;
    static constexpr double hotSeconds = 120;
    static constexpr double hotRepeatSeconds = 1800;
    static constexpr double fuseDistinctSeconds = 1;
    static constexpr double helperFailureSeconds = 30;

    // What the helper rule needs to know of the helper client's state.
    enum class HelperHealth { ready, failed, other };

    // The desktop's notification service, the wall clock, the user's defaults
    // and the process-wide telemetry; made on first use.
    static Notifier& shared();

    Notifier(std::shared_ptr<NotificationCenter> center, const Clock& clock, std::unique_ptr<UserDefaults> defaults,
             Telemetry& telemetry, QObject* parent = nullptr);
    ~Notifier() override;

    // The three rules on one reading. enabled: notifications wanted and onboarding done.
    void evaluate(const ThermalSnapshot& snapshot, const HelperClient& helper, bool enabled);
    void evaluate(const ThermalSnapshot& snapshot, const std::optional<HelperStatus>& status, HelperHealth health,
                  bool enabled);
    // Asks for permission to show alerts and play sounds; the answer is stored
    // under "notificationsGranted" and recorded when it differs from the stored one.
    void requestAuthorization();

    // Set once the notifier has made itself the notification centre's delegate.
    bool configured() const { return configured_; }

private:
    void setUp();
    void post(const std::string& kind, const std::string& title, const std::string& body);
    void answered(bool granted);

    std::shared_ptr<NotificationCenter> center_;
    const Clock& clock_;
    std::unique_ptr<UserDefaults> defaults_;
    Telemetry& telemetry_;

    std::optional<Date> hotSince_;
    std::optional<Date> lastHotNotice_;
    std::optional<Date> lastFuse_;
    std::optional<Date> helperFailedSince_;
    bool helperNoticeSent_ = false;
    bool configured_ = false;
};

}  // namespace morvane
