#include "MorvaneFanControl/core/PowerMonitor.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include "platform/power/PowerSources.h"

bool PowerMonitor::onBattery() { return power::providingPowerSourceType() == power::batteryPower; }

PowerMonitor::PowerMonitor(Callback onChange) : onChange_(std::move(onChange)), context_(std::make_unique<QObject>()) {
    auto source = power::PowerSourceNotifications::create([this](bool battery) {
        // Delivered once the read is over, and dropped when the monitor is gone.
        QMetaObject::invokeMethod(
            context_.get(), [this, battery] { if (onChange_) onChange_(battery); }, Qt::QueuedConnection);
    });
    if (!source) return;
    source_ = std::make_unique<power::PowerSourceNotifications>(std::move(*source));
    notifier_ = std::make_unique<QSocketNotifier>(source_->fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        if (!source_->readAvailable()) stop();
    });
}

PowerMonitor::~PowerMonitor() = default;

void PowerMonitor::stop() {
    // The machine went away: no more notices. The notifier goes later, as it
    // is the one calling.
    notifier_->setEnabled(false);
    notifier_.release()->deleteLater();
    source_.reset();
}
