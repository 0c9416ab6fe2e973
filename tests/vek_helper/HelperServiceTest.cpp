/*
 * Drives HelperService over a controller built on the simulated machine and checks the replies of
 * hello, apply, status and releaseAll. apply and status hand their work to the MainQueue, so the
 * fixture's helpers run the queue and then restart it before reading the captured reply. hello
 * answers synchronously. The checks read the machine's fan keys and the controller's heartbeat to
 * show what each call changed or left alone.
 */
#include <gtest/gtest.h>

#include "tests/vek_helper/TestMachine.h"
#include "vek_helper/HelperService.h"

namespace {

using namespace vek;
using vekhelpertest::Harness;

struct ServiceTest : testing::Test {
    Harness h;
    std::unique_ptr<FanController> controller = h.controller();
    MainQueue mainQueue;
    // The service is built from *controller, so controller must be declared above it; members are
    // initialised in declaration order.
    HelperService service{*controller, mainQueue};

    // Returns nullopt for success or the controller's code text. The outer optional tells "no
    // reply yet" apart from a nullopt reply, and "no reply" makes a missing callback fail the
    // caller's comparison instead of throwing.
    std::optional<std::string> apply(std::string data) {
        std::optional<std::optional<std::string>> reply;
        service.apply(std::move(data), [&](std::optional<std::string> code) { reply = std::move(code); });
        // Nothing may arrive before the queue runs, which proves the reply is deferred.
        EXPECT_FALSE(reply) << "apply replies from the main queue";
        mainQueue.run();
        // run returns once the queue is out of work and leaves it stopped, so restart is needed
        // before the next call can run it.
        mainQueue.restart();
        EXPECT_TRUE(reply);
        return reply.value_or("no reply");
    }
    Json status() {
        std::optional<std::string> reply;
        service.status([&](std::string data) { reply = std::move(data); });
        mainQueue.run();
        mainQueue.restart();
        // value() throws if the status callback never ran.
        return Json::parse(reply.value());
    }
};

TEST_F(ServiceTest, HelloAnswersTheVersionAtOnce) {
    std::optional<std::string> version;
    service.hello([&](std::string text) { version = std::move(text); });
    EXPECT_EQ(version, "2");
}

TEST_F(ServiceTest, ApplyDecodesTargetsAndRepliesTheControllersCode) {
    // Fan 0 has an rpm and goes manual; fan 1 has none and stays automatic.
    EXPECT_EQ(apply(R"([{"fan":0,"rpm":2400},{"fan":1}])"), std::nullopt);
    EXPECT_TRUE(h.machine.manual(0));
    EXPECT_FALSE(h.machine.manual(1));

    // The injected failure on F1Md surfaces as a code naming the fan index and the failure text.
    h.machine.fail("F1Md", 0x84);
    EXPECT_EQ(apply(R"([{"fan":1,"rpm":2400}])"), "set:1:SMC 0x84");
}

TEST_F(ServiceTest, UndecodableApplyRepliesBadAndChangesNothing) {
    EXPECT_EQ(apply(R"([{"fan":0,"rpm":2400}])"), std::nullopt);
    // The clock moves 5 s after this, so any heartbeat from a rejected apply would show as a
    // different time.
    const Monotonic contact = controller->lastHeartbeat();
    h.advance(5);
    // Rejected in turn: an object instead of an array, a target without a fan, empty text, a
    // boolean rpm, and truncated JSON.
    for (const char* data : {R"({"fan":0,"rpm":3000})", R"([{"rpm":3000}])", "", "[{\"fan\":0,\"rpm\":true}]", "[1"}) {
        EXPECT_EQ(apply(data), "bad") << data;
    }
    EXPECT_EQ(controller->lastHeartbeat(), contact);
    EXPECT_EQ(h.machine.target(0), 2400);
    EXPECT_EQ(controller->status().manualFans, std::vector<std::int64_t>{0});
}

TEST_F(ServiceTest, ListLongerThanFourTargetsPerFanIsBadBeforeAnyFanIsTouched) {
    // Targets alternate between fans 0 and 1, so 9 targets put five on fan 0, one over the per-fan
    // limit of four, while 8 give exactly four each.
    auto list = [](int length) {
        Json targets = Json::array();
        for (int i = 0; i < length; ++i) targets.push_back({{"fan", i % 2}, {"rpm", 2400}});
        return targets.dump();
    };
    const Monotonic contact = controller->lastHeartbeat();
    h.advance(5);
    EXPECT_EQ(apply(list(9)), "bad");
    EXPECT_EQ(apply(list(5000)), "bad");
    EXPECT_FALSE(h.machine.manual(0));
    EXPECT_EQ(controller->lastHeartbeat(), contact);
    EXPECT_EQ(apply(list(8)), std::nullopt) << "two fans, four targets each";
    EXPECT_TRUE(h.machine.manual(1));
}

// The status call comes 9 s after apply and resets the heartbeat to the current monotonic time.
TEST_F(ServiceTest, StatusFeedsTheWatchdogAndReportsTheControllersState) {
    apply(R"([{"fan":1,"rpm":2400}])");
    h.advance(9);
    const Json reported = status();
    EXPECT_EQ(controller->lastHeartbeat(), h.clock.monotonic());
    // The report carries the version, the fans held manual, the revert count and the client check
    // the harness passed.
    EXPECT_EQ(reported, Json::parse(R"({"version":"2","manualFans":[1],"reverts":0,"clientCheck":"identifier"})"));

    h.advance(9);
    // This tick is 18 s after apply but only 9 s after status, so fan 1 stays manual: the watchdog
    // counts from the last contact.
    controller->tick();
    EXPECT_TRUE(h.machine.manual(1)) << "18 s after apply, 9 s after status";
}

TEST_F(ServiceTest, ReleaseAllRepliesAfterGivingTheFansBack) {
    apply(R"([{"fan":0,"rpm":2400}])");
    // Clearing the log here leaves only the lines written by releaseAll.
    h.log.clear();
    bool released = false;
    service.releaseAll([&] {
        released = true;
        // Runs inside the reply, so it proves the fan is already back in automatic mode when the
        // reply fires.
        EXPECT_FALSE(h.machine.manual(0));
    });
    mainQueue.run();
    EXPECT_TRUE(released);
    EXPECT_EQ(h.log, std::vector<std::string>{HelperLines::released(ReleaseReason::appRequest)});
}

}  // namespace
