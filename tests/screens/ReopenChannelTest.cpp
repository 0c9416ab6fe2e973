/*
 * Tests the local-socket channel by which a second start asks the running instance to reopen. One
 * instance listens on a path and emits reopen for each ask, while another asks from a separate
 * thread with a time limit. It also checks refusal, which names why a folder is unfit to hold the
 * socket. Last, it checks that standardPlace gives no name rather than use a shared temporary
 * folder holding another user's listener.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <future>

#include "MorvaneFanControl/screens/windows/ReopenChannel.h"
#include "tests/core/MainLoop.h"

namespace morvane {
namespace {

// Asks from another thread, as a second process would, while this thread's
// event loop serves the running instance.
bool askWhileServing(const QString& name) {
    const auto limit = static_cast<int>(testsupport::stretched(std::chrono::milliseconds(2000)).count());
    // A separate thread is forced because the ask blocks, and this thread's event loop must run
    // for the listening channel to accept it.
    auto answer =
        std::async(std::launch::async, [name, limit] { return ReopenChannel(name).askRunningInstance(limit); });
    // The asking thread tells nobody when it is done; the ask ends by its own limit.
    spinUntil([&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
              std::chrono::milliseconds(limit) * 2);
    // If spinning stopped at twice the limit, get still waits for the asking thread to return.
    return answer.get();
}

TEST(ReopenChannel, ASecondStartReachesTheRunningInstance) {
    QTemporaryDir folder;
    const QString name = folder.filePath("reopen");
    ReopenChannel running(name);
    EXPECT_FALSE(askWhileServing(name)) << "nobody listens yet";
    ASSERT_TRUE(running.listen());
    int reopened = 0;
    // Connected after listen; each answered ask emits reopen once, so two asks count 2.
    QObject::connect(&running, &ReopenChannel::reopen, [&] { ++reopened; });
    EXPECT_TRUE(askWhileServing(name));
    EXPECT_TRUE(askWhileServing(name));
    EXPECT_EQ(reopened, 2);

    ReopenChannel second(name);
    // While the first channel listens, a second on the same path cannot.
    EXPECT_FALSE(second.listen()) << "only one instance listens";
}

TEST(ReopenChannel, ASocketLeftBehindIsTakenOver) {
    QTemporaryDir folder;
    const QString name = folder.filePath("reopen");
    // A plain file sits where the socket goes; listen must still succeed over it.
    QFile placeholder(name);
    ASSERT_TRUE(placeholder.open(QIODevice::WriteOnly)) << "a leftover file in the socket's place";
    placeholder.close();
    ReopenChannel running(name);
    ASSERT_TRUE(running.listen());
    EXPECT_TRUE(askWhileServing(name));
}

// Another user's folder where the user's own belongs: owned by nobody when
// the test may give it away, else a link to a folder of the user's.
void plantForeignFolder(const QString& path, const QString& elsewhere) {
    // Only an effective uid of 0 may chown a folder to another user; otherwise the path is made a
    // symbolic link.
    if (::geteuid() == 0) {
        ASSERT_TRUE(QDir().mkpath(path));
        // Mode 0700 leaves the owner, user 65534, as the only thing wrong with the folder.
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0700), 0);
    } else {
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        ASSERT_TRUE(QFile::link(elsewhere, path));
    }
}

TEST(ReopenChannel, OnlyAFolderOfTheUsersOwnIsAPlace) {
    QTemporaryDir root;
    // EXPECT, not ASSERT, because gtest's fatal assertions need a void function and this lambda
    // returns the path.
    const auto folder = [&](const char* name, mode_t mode) {
        const QString path = root.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    };
    // An empty refusal accepts the folder: the user's own, mode 0700.
    EXPECT_EQ(ReopenChannel::refusal(folder("own", 0700)), QString());
    struct Case {
        QString path;
        const char* says;
    };
    QFile file(root.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The link points at the accepted "own" folder, so being a link is its only fault.
    ASSERT_TRUE(QFile::link(root.filePath("own"), root.filePath("link")));
    for (const auto& [path, says] : std::vector<Case>{{folder("shared", 01777), "mode 1777"},
                                                      {folder("readable", 0750), "mode 0750"},
                                                      {folder("narrow", 0500), "mode 0500"},
                                                      {root.filePath("link"), "symbolic link"},
                                                      {root.filePath("file"), "not a folder"},
                                                      {root.filePath("missing"), "cannot be examined"}}) {
        EXPECT_TRUE(ReopenChannel::refusal(path).contains(QLatin1String(says)))
            << path.toStdString() << ": " << ReopenChannel::refusal(path).toStdString();
    }
    // Without root, plantForeignFolder makes a link, which the "link" case already covers.
    if (::geteuid() == 0) {
        const QString foreign = root.filePath("foreign");
        plantForeignFolder(foreign, {});
        EXPECT_TRUE(ReopenChannel::refusal(foreign).contains(QLatin1String("belongs to user 65534")));
    }
}

TEST(ReopenChannel, APlantedRuntimeFolderLeavesNoChannelInTheSharedFolder) {
    // No runtime folder from the session: Qt looks for one in the temporary folder.
    QTemporaryDir shared;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    qunsetenv("XDG_RUNTIME_DIR");
    const QString user = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    plantForeignFolder(shared.filePath("runtime-" + user), shared.filePath("elsewhere"));
    // Another user listens where a careless instance would look.
    QLocalServer impostor;
    ASSERT_TRUE(impostor.listen(shared.filePath("dev.morvane.fancontrol.reopen")));

    // Read before the environment is restored, since the variables set above decide where it
    // looks.
    const auto place = ReopenChannel::standardPlace();
    qputenv("TMPDIR", savedTmp);
    // qgetenv gives a null array for an unset variable, so the variable is unset again rather than
    // set empty.
    if (savedRuntime.isNull()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }
    EXPECT_TRUE(place.name.isEmpty()) << place.name.toStdString();
    EXPECT_FALSE(place.refusal.isEmpty());
    // No connection reached the impostor, so the channel did not fall back to the shared folder.
    EXPECT_FALSE(impostor.hasPendingConnections());
}

}  // namespace
}  // namespace morvane
