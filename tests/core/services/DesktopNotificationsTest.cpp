// Notifications reach a real notification server: a private session bus
// (dbus-daemon), a private display (Xvfb) and Debian's notification-daemon,
// with dbus-monitor recording what the server was sent and what it answered.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "MorvaneFanControl/core/services/DesktopNotifications.h"
#include "tests/core/MainLoop.h"

namespace morvane {
namespace {

const char* const notificationDaemon = "/usr/lib/notification-daemon/notification-daemon";

// A process of the test, ended with it.
class Child {
public:
    Child(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {}) {
        if (!environment.isEmpty()) process_.setProcessEnvironment(environment);
        process_.start(program, arguments);
        process_.waitForStarted();
    }
    ~Child() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    QProcess& process() { return process_; }
    // The first line the process writes, waiting at most the deadline.
    QString firstLine() {
        spinUntil([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; });
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

private:
    QProcess process_;
};

class NotificationServer : public testing::Test {
protected:
    void SetUp() override {
        for (const char* program :
             {"/usr/bin/Xvfb", "/usr/bin/dbus-daemon", "/usr/bin/dbus-monitor", notificationDaemon}) {
            if (!QFile::exists(program)) GTEST_SKIP() << program << " is missing: run scripts/setup";
        }
        display = std::make_unique<Child>("Xvfb", QStringList{"-displayfd", "1", "-nolisten", "tcp"});
        const auto number = display->firstLine();
        ASSERT_FALSE(number.isEmpty());
        bus = std::make_unique<Child>("dbus-daemon", QStringList{"--session", "--nofork", "--print-address=1"});
        address = bus->firstLine();
        ASSERT_FALSE(address.isEmpty());

        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", ":" + number);
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        monitor = std::make_unique<Child>("dbus-monitor", QStringList{"--address", address}, environment);
        server = std::make_unique<Child>(notificationDaemon, QStringList{}, environment);

        connection = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "notification-test"));
        ASSERT_TRUE(connection->isConnected());
        ASSERT_TRUE(spinUntil(
            [&] { return connection->interface()->isServiceRegistered("org.freedesktop.Notifications").value(); }));
    }
    void TearDown() override {
        connection.reset();
        QDBusConnection::disconnectFromBus("notification-test");
    }

    // Everything the monitor printed until what contains every text, or the deadline.
    QString monitored(const QStringList& what) {
        QString seen;
        spinUntil([&] {
            seen += QString::fromUtf8(monitor->process().readAllStandardOutput());
            for (const auto& text : what) {
                if (!seen.contains(text)) return false;
            }
            return true;
        });
        return seen;
    }

    std::unique_ptr<Child> display, bus, monitor, server;
    QString address;
    std::unique_ptr<QDBusConnection> connection;
};

TEST_F(NotificationServer, ReceivesTitleBodyIdentifierAndTheSound) {
    DesktopNotifications center(*connection);
    center.add("vek-hot-1772366405", "Very hot — 97 °C", "For 2 minutes");
    const auto seen = monitored({"member=Notify", "Very hot — 97 °C", "vek-hot-1772366405", "method return"});
    EXPECT_TRUE(seen.contains("string \"Morvane Fan Control\"")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("string \"Very hot — 97 °C\""));
    EXPECT_TRUE(seen.contains("string \"For 2 minutes\""));
    EXPECT_TRUE(seen.contains("string \"x-morvane-identifier\""));
    EXPECT_TRUE(seen.contains("string \"sound-name\""));
    // The server took it: its reply carries the notification's number.
    const auto reply = seen.mid(seen.lastIndexOf("method return"));
    EXPECT_TRUE(reply.contains("uint32")) << reply.toStdString();
}

TEST_F(NotificationServer, PermissionIsGrantedWhileTheServiceAnswers) {
    std::optional<bool> granted;
    DesktopNotifications(*connection).requestAuthorization([&](bool answer) { granted = answer; });
    ASSERT_TRUE(spinUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);

    server.reset();
    granted.reset();
    DesktopNotifications(*connection).requestAuthorization([&](bool answer) { granted = answer; });
    ASSERT_TRUE(spinUntil([&] { return granted.has_value(); }));
    EXPECT_FALSE(*granted);
}

}  // namespace
}  // namespace morvane
