/*
 * Uses the desktop notification service over D-Bus with asynchronous method calls only. add sends
 * one Notify call per notification and does not wait for it. requestAuthorization asks for the
 * server's information and treats any reply that is not an error as permission, reported through
 * the callback once the reply arrives.
 */
#include "MorvaneFanControl/core/services/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace morvane {
namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* path = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";

// QString::fromStdString reads the bytes as UTF-8.
QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void DesktopNotifications::add(const std::string& identifier, const std::string& title, const std::string& body) {
    auto message = QDBusMessage::createMethodCall(service, path, interface, "Notify");
    QVariantMap hints;
    hints.insert("sound-name", QStringLiteral("message-new-instant"));
    hints.insert(identifierHint, qt(identifier));
    // Notify's arguments in order: application name, 0 so that no earlier notification is
    // replaced, no icon, summary, body, no actions, the hints, and -1 for the server's own expiry.
    message << QString(applicationName) << 0u << QString() << qt(title) << qt(body) << QStringList() << hints << -1;
    // Delivered without waiting for the reply, which is not looked at.
    bus_.asyncCall(message);
}

void DesktopNotifications::requestAuthorization(std::function<void(bool granted)> answer) {
    const auto message = QDBusMessage::createMethodCall(service, path, interface, "GetServerInformation");
    // The watcher has no parent; it deletes itself with deleteLater once the reply has come, and
    // only the reply's error flag is used.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [watcher, answer = std::move(answer)](QDBusPendingCallWatcher* call) {
                         answer(!call->isError());
                         watcher->deleteLater();
                     });
}

}  // namespace morvane
