// Notifications reach a real notification server: a private session bus
// (dbus-daemon), a private display (Xvfb) and Debian's notification-daemon,
// with dbus-monitor recording what the server was sent and what it answered.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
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

    // Everything the monitor printed until done holds for it, or the deadline.
    QString monitoredUntil(const std::function<bool(const QString&)>& done) {
        QString seen;
        spinUntil([&] {
            seen += QString::fromUtf8(monitor->process().readAllStandardOutput());
            return done(seen);
        });
        return seen;
    }

    // The monitor's record of the answer to the first call of member: the message whose
    // reply_serial is that call's serial, up to the next message. Empty while it has not come.
    static QString replyTo(const QString& seen, const QString& member) {
        const QRegularExpression call("^method call [^\\n]* serial=(\\d+) [^\\n]*member=" + member + "$",
                                      QRegularExpression::MultilineOption);
        const auto called = call.match(seen);
        if (!called.hasMatch()) return {};
        const QRegularExpression reply(
            "^method return [^\\n]* reply_serial=" + called.captured(1) + "\\n(?:[ \\t][^\\n]*\\n)+",
            QRegularExpression::MultilineOption);
        return reply.match(seen, called.capturedEnd()).captured(0);
    }

    std::unique_ptr<Child> display, bus, monitor, server;
    QString address;
    std::unique_ptr<QDBusConnection> connection;
};

TEST_F(NotificationServer, ReceivesTitleBodyIdentifierAndTheSound) {
    DesktopNotifications center(*connection);
    center.add("vek-hot-1772366405", "Very hot — 97 °C", "For 2 minutes");
    QString reply;
    const auto seen = monitoredUntil([&](const QString& text) {
        reply = replyTo(text, "Notify");
        return !reply.isEmpty();
    });
    EXPECT_TRUE(seen.contains("string \"Morvane Fan Control\"")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("string \"Very hot — 97 °C\""));
    EXPECT_TRUE(seen.contains("string \"For 2 minutes\""));
    EXPECT_TRUE(seen.contains("string \"x-morvane-identifier\""));
    EXPECT_TRUE(seen.contains("string \"vek-hot-1772366405\""));
    EXPECT_TRUE(seen.contains("string \"sound-name\""));
    // The server took it: its answer to the call carries the notification's number.
    EXPECT_TRUE(reply.contains(QRegularExpression("\\n\\s+uint32 [1-9]"))) << reply.toStdString();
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
