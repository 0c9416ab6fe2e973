/*
 * Watches power-source changes through a descriptor that a StreamNotifier reads. Each change found
 * by a read is queued as a step of its own onto context_, so onChange_ runs after the read has
 * finished, and never once the monitor, and with it context_, is gone.
 */
#include "MorvaneFanControl/core/services/PowerMonitor.h"

#include <QMetaObject>
#include <QObject>

#include "MorvaneFanControl/core/support/MalformedEventLog.h"
#include "MorvaneFanControl/core/support/StreamNotifier.h"
#include "platform/power/PowerSources.h"

namespace morvane {

bool PowerMonitor::onBattery() { return power::providingPowerSourceType() == power::batteryPower; }

PowerMonitor::PowerMonitor(Callback onChange) : onChange_(std::move(onChange)), context_(std::make_unique<QObject>()) {
    auto source = power::PowerSourceNotifications::create(
        [this](bool battery) {
            // Delivered once the read is over, and dropped when the monitor is gone.
            QMetaObject::invokeMethod(
                context_.get(),
                [this, battery] {
                    // A monitor made with an empty callback still reads the stream; the check
                    // keeps the queued step from calling an empty std::function, which would
                    // throw.
                    if (onChange_) onChange_(battery);
                },
                Qt::QueuedConnection);
        },
        logMalformedEvent);
    // When creation fails, source_ and notifier_ stay null, so the monitor stays silent and
    // watching() returns false.
    if (!source) return;
    source_ = std::make_unique<power::PowerSourceNotifications>(std::move(*source));
    notifier_ = std::make_unique<StreamNotifier>(source_->fd(), [this] { return source_->readAvailable(); });
}

PowerMonitor::~PowerMonitor() = default;

bool PowerMonitor::watching() const { return notifier_ && notifier_->active(); }

}  // namespace morvane
