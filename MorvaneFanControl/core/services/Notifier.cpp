/*
 * Decides when to post three kinds of notification: a fuse period, a lasting high temperature and
 * a helper failure. evaluate must be called again and again, since each kind measures durations
 * from timestamps kept in the object; switching notifications off resets only the high-temperature
 * streak. post names every notification by kind and epoch seconds, hands it to the notification
 * centre and records a telemetry event. An authorization answer is stored in user defaults and
 * recorded only when it differs from what is stored.
 */
#include "MorvaneFanControl/core/services/Notifier.h"

#include <chrono>
#include <cmath>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/services/DesktopNotifications.h"
#include "MorvaneFanControl/core/services/TelemetryEvent.h"
#include "MorvaneFanControl/core/support/MainThread.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {
namespace {

double seconds(Date later, Date earlier) { return std::chrono::duration<double>(later - earlier).count(); }

}  // namespace

// Made on first call with the desktop service, the system clock, new user defaults and the shared
// telemetry; this code never destroys it.
Notifier& Notifier::shared() {
    static Notifier* notifier = new Notifier(std::make_shared<DesktopNotifications>(), Clock::system(),
                                             std::make_unique<UserDefaults>(), Telemetry::shared());
    return *notifier;
}

Notifier::Notifier(std::shared_ptr<NotificationCenter> center, const Clock& clock,
                   std::unique_ptr<UserDefaults> defaults, Telemetry& telemetry, QObject* parent)
    : QObject(parent),
      center_(std::move(center)),
      clock_(clock),
      defaults_(std::move(defaults)),
      telemetry_(telemetry) {}

Notifier::~Notifier() = default;

void Notifier::setUp() {
    // The desktop service shows notifications also while the application is
    // in front: there is nothing to become the delegate of.
    configured_ = true;
}

void Notifier::evaluate(const ThermalSnapshot& snapshot, const HelperClient& helper, bool enabled) {
    const auto& state = helper.state();
    // Ready takes precedence, then failed; every other helper state counts as other.
    const auto health = state.isReady()                             ? HelperHealth::ready
                        : state.kind() == HelperState::Case::failed ? HelperHealth::failed
                                                                    : HelperHealth::other;
    evaluate(snapshot, helper.status(), health, enabled);
}

void Notifier::evaluate(const ThermalSnapshot& snapshot, const std::optional<HelperStatus>& status, HelperHealth health,
                        bool enabled) {
    const Date now = clock_.now();
    // lastFuse_ and the helper-failure tracking are kept, so switching back on does not repeat a
    // notice for the same fuse period.
    if (!enabled) {
        hotSince_.reset();
        return;
    }
    setUp();

    // One notification per fuse period, a period named by its end.
    if (status && status->fuseUntil && *status->fuseUntil > now) {
        const Date until = *status->fuseUntil;
        // An end no more than fuseDistinctSeconds after the last one counted, or before it, is the
        // same period and posts nothing.
        if (!lastFuse_ || seconds(until, *lastFuse_) > fuseDistinctSeconds) {
            lastFuse_ = until;
            // With no fuse temperature 100 is shown; the fraction is dropped, so 97.8 shows 97.
            const auto temp = static_cast<std::int64_t>(std::trunc(status->fuseCelsius.value_or(100)));
            post("fuse", L10n::text("notify.fuse.title"), L10n::text("notify.fuse.body", {{"temp", temp}}));
        }
    }

    // Two minutes at 95 °C or more, then at most once every half hour, also across runs.
    const auto hottest = snapshot.value(SensorGroup::hottest);
    // A missing reading counts as not hot and ends the streak.
    if (hottest && *hottest >= hotCelsius) {
        if (!hotSince_) hotSince_ = now;
        const double hot = seconds(now, *hotSince_);
        // The first notice needs hotSeconds of unbroken heat; later ones also need
        // hotRepeatSeconds since the last notice.
        if (hot >= hotSeconds && (!lastHotNotice_ || seconds(now, *lastHotNotice_) >= hotRepeatSeconds)) {
            lastHotNotice_ = now;
            const auto temp = static_cast<std::int64_t>(std::round(*hottest));
            // Whole minutes, truncated: 150 seconds of heat shows 2.
            const auto minutes = static_cast<std::int64_t>(std::trunc(hot / 60));
            post("hot", L10n::text("notify.hot.title", {{"temp", temp}}),
                 L10n::text("notify.hot.body", {{"minutes", minutes}}));
        }
    } else {
        // lastHotNotice_ is kept, so the repeat limit also applies across separate hot streaks.
        hotSince_.reset();
    }

    // Once per failure, re-armed only when the helper is ready again.
    switch (health) {
        case HelperHealth::failed:
            if (!helperFailedSince_) helperFailedSince_ = now;
            // Posts once after helperFailureSeconds of failure and not again until a ready state
            // resets the flag.
            if (!helperNoticeSent_ && seconds(now, *helperFailedSince_) >= helperFailureSeconds) {
                helperNoticeSent_ = true;
                post("helper", L10n::text("notify.helper.title"), L10n::text("notify.helper.body"));
            }
            break;
        case HelperHealth::ready:
            helperFailedSince_.reset();
            helperNoticeSent_ = false;
            break;
        // Neither starts nor clears the failure clock, so failed, then other, then failed keeps
        // the first start time.
        case HelperHealth::other: break;
    }
}

void Notifier::post(const std::string& kind, const std::string& title, const std::string& body) {
    const auto since1970 = std::chrono::duration_cast<std::chrono::seconds>(clock_.now().time_since_epoch());
    // Two posts of one kind within the same second get the same identifier.
    center_->add("vek-" + kind + "-" + std::to_string(since1970.count()), title, body);
    telemetry_.event(TelemetryEvent::notification(kind));
}

void Notifier::requestAuthorization() {
    setUp();
    // The answer may come on any thread; it is handled on the main thread.
    center_->requestAuthorization(
        [this](bool granted) { MainThread::async(this, [this, granted] { answered(granted); }); });
}

void Notifier::answered(bool granted) {
    // An unchanged answer writes nothing and records no event; whether the write succeeds is
    // ignored.
    if (defaults_->boolean(UserDefaults::notificationsGranted) == granted) return;
    (void)defaults_->setBoolean(UserDefaults::notificationsGranted, granted);
    telemetry_.event(TelemetryEvent::notifications(granted));
}

}  // namespace morvane
