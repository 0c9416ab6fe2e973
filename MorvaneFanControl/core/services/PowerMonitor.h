#pragma once
// Reports when the machine switches between mains power and battery. The
// callback runs on the main thread, on every change of the power sources (so
// possibly with an unchanged value). Without a machine to ask, the monitor
// stays silent.

#include <functional>
#include <memory>

class QObject;

namespace power {
class PowerSourceNotifications;
}

namespace morvane {

class StreamNotifier;

class PowerMonitor {
public:
    using Callback = std::function<void(bool onBattery)>;

    explicit PowerMonitor(Callback onChange);
    ~PowerMonitor();
    PowerMonitor(const PowerMonitor&) = delete;
    PowerMonitor& operator=(const PowerMonitor&) = delete;

    // Whether the battery provides power now; false without power information.
    static bool onBattery();

    // Whether change notifications can arrive.
    bool watching() const;

private:
    std::unique_ptr<power::PowerSourceNotifications> source_;
    Callback onChange_;
    // Deliveries to the main loop are bound to it and dropped with the watcher.
    std::unique_ptr<QObject> context_;
    std::unique_ptr<StreamNotifier> notifier_;
};

}  // namespace morvane
