// The helper against a machine whose event stream sends what it cannot read:
// each such message is logged once and skipped, and the helper goes on, its
// sleep hooks included. Real processes: simmac, the helper and a client.

#include <gtest/gtest.h>

#include "tests/e2e/support/HelperWorld.h"
#include "vek_helper/HelperLines.h"

namespace {

using namespace e2e;
using namespace vek;

constexpr const char* holdBoth = R"(apply [{"fan":0,"rpm":2400},{"fan":1,"rpm":2600}])";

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

}  // namespace
