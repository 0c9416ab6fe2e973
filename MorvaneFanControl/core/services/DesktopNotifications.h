#pragma once
// The desktop's notification service (org.freedesktop.Notifications on the
// session bus) as the notification centre: notifications are shown at once
// with the default sound; permission counts as granted when the service
// answers. The service always shows what it gets, also while the application
// is in front.

#include <QDBusConnection>
#include <string>

#include "MorvaneFanControl/core/services/Notifier.h"

namespace morvane {

class DesktopNotifications final : public NotificationCenter {
public:
    static constexpr const char* applicationName = "Morvane Fan Control";
    // The hint that carries the notification's identifier.
    static constexpr const char* identifierHint = "x-morvane-identifier";

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus()) : bus_(std::move(bus)) {}

    void add(const std::string& identifier, const std::string& title, const std::string& body) override;
    void requestAuthorization(std::function<void(bool granted)> answer) override;

private:
    QDBusConnection bus_;
};

}  // namespace morvane
