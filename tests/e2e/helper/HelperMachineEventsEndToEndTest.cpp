// The helper against a machine whose event stream sends what it cannot read:
// each such message is logged once and skipped, and the helper goes on, its
// sleep hooks included; and against a machine whose event stream is not there
// when the helper starts. Real processes: simmac, the helper and a client.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/helper/HelperCommands.h"
#include "tests/e2e/support/HelperWorld.h"
#include "vek_helper/HelperLines.h"

namespace {

using namespace e2e;
using namespace vek;

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

TEST(HelperMachineEvents, AMalformedSystemEventIsLoggedOnceAndTheHelperGoesOn) {
    HelperWorld world;
    world.startHelper();
    Client client = world.client();
    ASSERT_EQ(client.call(holdBoth), "apply ok");

    const std::vector<std::string> malformed = {R"({"event": 5})", R"({"event": "system", "message": "sleep"})",
                                                "not json"};
    for (const auto& line : malformed) {
        const Result sent = world.ctl({"event", "system", line});
        ASSERT_EQ(sent.status, 0) << sent.output;
        EXPECT_TRUE(eventually([&] {
            return count(world.log(), HelperLines::malformedEvent("")) > 0 &&
                   world.log().find(line) != std::string::npos;
        })) << world.log();
    }
    EXPECT_EQ(count(world.log(), HelperLines::malformedEvent("")), malformed.size()) << world.log();
    EXPECT_TRUE(world.manual(0)) << "a skipped message changes nothing";
    EXPECT_EQ(client.call("hello").rfind("hello ", 0), 0u) << "the helper still serves";

    // Its sleep hooks still answer: the machine sleeps once the helper allowed it.
    const Result slept = world.ctl({"sleep"});
    ASSERT_EQ(slept.status, 0) << slept.output;
    EXPECT_NE(slept.output.find("1 of 1 system-power clients allowed"), std::string::npos) << slept.output;
    EXPECT_FALSE(world.manual(0));
    EXPECT_NE(world.log().find(HelperLines::released(ReleaseReason::sleep)), std::string::npos);
}

TEST(HelperMachineEvents, AHelperStartedBeforeTheMachinesEventStreamSaysSoAndWatchesForSleepOnceItComes) {
    HelperWorld world;
    // The machine's socket moved aside: a machine whose event stream is not up yet.
    const auto folder = world.root() / "var/run/simmac";
    std::filesystem::rename(folder / "events.sock", folder / "events.sock.later");
    world.startHelper();
    EXPECT_TRUE(eventually([&] { return count(world.log(), HelperLines::cannotWatchSleep()) == 1; })) << world.log();
    Client client = world.client();
    ASSERT_EQ(client.call(holdBoth), "apply ok");

    std::filesystem::rename(folder / "events.sock.later", folder / "events.sock");
    EXPECT_TRUE(eventually([&] { return count(world.log(), HelperLines::watchingSleep()) == 1; }, 30s)) << world.log();
    ASSERT_TRUE(client.status());  // the watchdog holds off
    ASSERT_TRUE(world.manual(0));
    const Result slept = world.ctl({"sleep"});
    ASSERT_EQ(slept.status, 0) << slept.output;
    EXPECT_NE(slept.output.find("1 of 1 system-power clients allowed"), std::string::npos) << slept.output;
    EXPECT_FALSE(world.manual(0));
    EXPECT_FALSE(world.manual(1));
    EXPECT_NE(world.log().find(HelperLines::released(ReleaseReason::sleep)), std::string::npos) << world.log();
    EXPECT_EQ(count(world.log(), HelperLines::cannotWatchSleep()), 1) << world.log();
}

}  // namespace
