/*
 * Tests SleepHooks against PowerMachine, which plays the system's power notifications over a
 * socket pair. SleepHooks::start takes a Source that registers for notifications. The test counts
 * those attempts, decides whether they succeed, and writes a byte to the socket to deliver queued
 * messages, which the hooks then read on the MainQueue. The tests cover the retry back-off, fan
 * release at will-sleep, the allowPowerChange answers, and registering again after the stream
 * ends.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <utility>

#include "platform/posix/FileDescriptor.h"
#include "tests/vek_helper/TestMachine.h"
#include "vek_helper/SleepHooks.h"

namespace {

using namespace vek;
using vekhelpertest::Harness;

// The machine's side of the system-power notifications, played by the test: it
// refuses registrations while refusing is set, and delivers queued messages when
// the test rings the stream.
struct PowerMachine {
    // The argument is echoed back through allowPowerChange, so allowed shows which messages the
    // hooks answered.
    struct Message {
        std::uint32_t type;
        std::intptr_t argument;
    };

    class Notices final : public SleepHooks::Notices {
    public:
        Notices(PowerMachine& machine, int fd) : machine_(machine), fd_(fd) {}
        int fd() const override { return fd_.get(); }
        // Drains up to 16 wake bytes, then delivers every queued message. A read of 0 (peer
        // closed) or an error returns false, which the hooks take as the end of the stream.
        bool readAvailable() override {
            char bytes[16];
            if (::read(fd_.get(), bytes, sizeof bytes) <= 0) return false;
            while (!machine_.queued.empty()) {
                const auto message = machine_.queued.front();
                machine_.queued.pop_front();
                machine_.callback(message.type, message.argument);
            }
            return true;
        }
        // Records each answered argument and always reports success.
        bool allowPowerChange(std::intptr_t argument) override {
            machine_.allowed.push_back(argument);
            return true;
        }

    private:
        PowerMachine& machine_;
        posix::FileDescriptor fd_;
    };

    // Every call counts as an attempt and keeps the callback even while refusing. The Malformed
    // handler is ignored.
    SleepHooks::Source source() {
        return [this](power::SystemPowerClient::Callback given,
                      events::EventStream::Malformed) -> std::unique_ptr<SleepHooks::Notices> {
            ++attempts;
            callback = std::move(given);
            if (refusing) return nullptr;
            int ends[2];
            // The hooks get ends[0] inside Notices, and the test keeps ends[1] as peer to write to
            // or close; a failed socketpair counts as a refused registration.
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
            // Assigning a new peer closes the end from any earlier registration.
            peer = posix::FileDescriptor(ends[1]);
            // A sleep asked about before the registration returns.
            for (const auto message : duringRegistration) callback(message.type, message.argument);
            return std::make_unique<Notices>(*this, ends[0]);
        };
    }

    // Sends the messages down the stream; false when the hooks are not listening.
    void send(std::initializer_list<Message> messages) {
        // Messages are queued before the byte is written, so readAvailable finds them as soon as
        // it wakes.
        queued.insert(queued.end(), messages.begin(), messages.end());
        ASSERT_EQ(::write(peer.get(), "!", 1), 1);
    }

    // Starts refusing, so start fails unless a test clears this first.
    bool refusing = true;
    int attempts = 0;
    std::vector<Message> duringRegistration;
    std::deque<Message> queued;
    std::vector<std::intptr_t> allowed;
    power::SystemPowerClient::Callback callback;
    posix::FileDescriptor peer;
};

struct SleepHooksTest : ::testing::Test {
    // The hooks log into h.log, the same log the controller writes to, so count sees the lines of
    // both.
    std::unique_ptr<SleepHooks> start() {
        return SleepHooks::start(mainQueue, *controller, h.clock, machine.source(),
                                 [this](std::string_view line) { h.log.emplace_back(line); });
    }
    long count(const std::string& line) const { return std::count(h.log.begin(), h.log.end(), line); }
    // Runs the main queue until the hooks have handled what the stream brought.
    // (A queue that ran out of work has stopped and must be restarted.)
    void handle() {
        mainQueue.restart();
        // Exactly one handler must run within 30 s; otherwise the test fails instead of hanging.
        ASSERT_EQ(mainQueue.run_one_for(std::chrono::seconds(30)), 1U);
    }
    void hold() {
        // Holds fan 0 manual at 3000 rpm, so a release shows as F0Md reading automatic again.
        ASSERT_EQ(controller->apply({FanTarget{0, 3000.0}}), std::nullopt);
        ASSERT_TRUE(h.machine.manual(0));
    }

    Harness h;
    std::unique_ptr<FanController> controller = h.controller();
    MainQueue mainQueue;
    PowerMachine machine;
};

// The first attempt happens inside start and fails, and the failure is logged once.
TEST_F(SleepHooksTest, AHelperThatCannotWatchForSleepSaysSoOnceAndRetriesWithABoundedBackOff) {
    const auto hooks = start();
    EXPECT_FALSE(hooks->watching());
    EXPECT_EQ(count(HelperLines::cannotWatchSleep()), 1);

    // A tick every second for five minutes.
    std::vector<int> attemptedAt{0};
    for (int second = 1; second <= 300; ++second) {
        h.advance(1);
        const int before = machine.attempts;
        hooks->tick();
        if (machine.attempts != before) attemptedAt.push_back(second);
    }
    // Gaps of 2, 4, 8, 16 and 32 s double from the first failure; after that the gap is capped at
    // 60 s, giving 122, 182 and 242.
    EXPECT_EQ(attemptedAt, (std::vector<int>{0, 2, 6, 14, 30, 62, 122, 182, 242}));
    EXPECT_EQ(count(HelperLines::cannotWatchSleep()), 1);
    EXPECT_EQ(count(HelperLines::watchingSleep()), 0);
    EXPECT_FALSE(hooks->watching());
}

TEST_F(SleepHooksTest, ARetryThatTakesReleasesTheFansAtSleepAndAllowsIt) {
    const auto hooks = start();
    h.advance(2);
    hooks->tick();
    // Two attempts so far: one inside start and the retry due at 2 s.
    ASSERT_EQ(machine.attempts, 2);

    machine.refusing = false;
    // A sleep query that arrives while registering is answered before registration returns, so 6
    // is allowed at once.
    machine.duringRegistration = {{power::messageCanSystemSleep, 6}};
    // Second 6 is the next retry, 4 s after the one at 2.
    h.advance(4);
    hooks->tick();
    EXPECT_TRUE(hooks->watching());
    EXPECT_EQ(count(HelperLines::watchingSleep()), 1);
    EXPECT_EQ(machine.allowed, (std::vector<std::intptr_t>{6}));
    // Watching: the ticks register no more.
    h.advance(120);
    hooks->tick();
    EXPECT_EQ(machine.attempts, 3);

    hold();
    // A can-sleep query is allowed but leaves the fan manual; only will-sleep releases it and logs
    // the sleep reason.
    machine.send({{power::messageCanSystemSleep, 7}});
    handle();
    EXPECT_TRUE(h.machine.manual(0));  // a query releases nothing
    machine.send({{power::messageSystemWillSleep, 8}});
    handle();
    EXPECT_FALSE(h.machine.manual(0));
    EXPECT_EQ(count(HelperLines::released(ReleaseReason::sleep)), 1);
    EXPECT_EQ(machine.allowed, (std::vector<std::intptr_t>{6, 7, 8}));
}

TEST_F(SleepHooksTest, AStreamThatTheMachineEndsIsLoggedAndRegisteredAgain) {
    machine.refusing = false;
    const auto hooks = start();
    ASSERT_TRUE(hooks->watching());
    EXPECT_EQ(count(HelperLines::cannotWatchSleep()), 0);

    // Closing the test's end makes the next read return 0, so the hooks log that they cannot watch
    // and stop watching.
    machine.peer.reset();
    handle();
    EXPECT_FALSE(hooks->watching());
    EXPECT_EQ(count(HelperLines::cannotWatchSleep()), 1);

    // The first retry after the stream is lost comes 2 s later, the same first gap as after a
    // failed start.
    h.advance(2);
    hooks->tick();
    ASSERT_TRUE(hooks->watching());
    EXPECT_EQ(machine.attempts, 2);
    hold();
    machine.send({{power::messageSystemWillSleep, 9}});
    handle();
    EXPECT_FALSE(h.machine.manual(0));
    EXPECT_EQ(machine.allowed, (std::vector<std::intptr_t>{9}));
}

}  // namespace
