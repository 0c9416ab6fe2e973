#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <future>

#include "MorvaneFanControl/screens/windows/ReopenChannel.h"

namespace morvane {
namespace {

// Asks from another thread, as a second process would, while this thread's
// event loop serves the running instance.
bool askWhileServing(const QString& name) {
    auto answer = std::async(std::launch::async, [name] { return ReopenChannel(name).askRunningInstance(2000); });
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return answer.get();
}

TEST(ReopenChannel, ASecondStartReachesTheRunningInstance) {
    QTemporaryDir folder;
    const QString name = folder.filePath("reopen");
    ReopenChannel running(name);
    EXPECT_FALSE(askWhileServing(name)) << "nobody listens yet";
    ASSERT_TRUE(running.listen());
    int reopened = 0;
    QObject::connect(&running, &ReopenChannel::reopen, [&] { ++reopened; });
    EXPECT_TRUE(askWhileServing(name));
    EXPECT_TRUE(askWhileServing(name));
    EXPECT_EQ(reopened, 2);

    ReopenChannel second(name);
    EXPECT_FALSE(second.listen()) << "only one instance listens";
}

TEST(ReopenChannel, ASocketLeftBehindIsTakenOver) {
    QTemporaryDir folder;
    const QString name = folder.filePath("reopen");
    QFile placeholder(name);
    ASSERT_TRUE(placeholder.open(QIODevice::WriteOnly)) << "a leftover file in the socket's place";
    placeholder.close();
    ReopenChannel running(name);
    ASSERT_TRUE(running.listen());
    EXPECT_TRUE(askWhileServing(name));
}

}  // namespace
}  // namespace morvane
