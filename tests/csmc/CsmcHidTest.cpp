/*
 * Tests csmc_hid_temperatures and csmc_hid_temperatures_of against a FakeHID installed as the
 * in-process HID source. The library keeps a process-wide list of services and refreshes it only
 * every thirtieth call, so each test first calls fetchListOf until the fake's list has been
 * fetched. Slots provides a caller's name and value arrays, pre-filled with 'x' and -1.0 so that
 * untouched slots remain visible. SetUp installs the fake and TearDown removes it again.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "csmc/csmc.h"
#include "tests/csmc/FakeHID.h"
#include "tests/support/TemporaryFolder.h"

namespace {

struct Slots {
    // Names are fixed-width slots of CSMC_HID_NAME_SIZE bytes each, one per value.
    explicit Slots(int n) : names(static_cast<std::size_t>(n) * CSMC_HID_NAME_SIZE, 'x'), values(n, -1.0) {}

    int32_t read() { return csmc_hid_temperatures(names.data(), values.data(), static_cast<int32_t>(values.size())); }
    // Reads the slot as a C string starting at its offset, so the library must terminate each name
    // within its slot.
    std::string name(std::size_t i) const { return names.data() + i * CSMC_HID_NAME_SIZE; }

    std::vector<char> names;
    std::vector<double> values;
};

class CsmcHid : public testing::Test {
protected:
    void SetUp() override { iokit::useInProcess(nullptr, &hid); }
    void TearDown() override { iokit::useInProcess(nullptr, nullptr); }

    FakeHID hid;
};

TEST_F(CsmcHid, FillsOneSlotPerServiceWithAnEventInServiceOrder) {
    for (int i = 0; i < 40; ++i) {
        // Every fourth service (i = 3, 7, ... 39) has no event, leaving 30 of the 40 with a
        // temperature.
        const bool hasEvent = i % 4 != 3;
        hid.list.push_back({"PMU tdie" + std::to_string(i), hasEvent ? std::optional(40.0 + i) : std::nullopt});
    }
    ASSERT_TRUE(fetchListOf(hid));
    Slots slots(256);
    ASSERT_EQ(slots.read(), 30);
    EXPECT_EQ(slots.name(0), "PMU tdie0");
    EXPECT_EQ(slots.values[0], 40.0);
    // Only services with an event take a slot, in service order: slots 0 to 3 hold tdie0, tdie1,
    // tdie2, tdie4.
    EXPECT_EQ(slots.name(3), "PMU tdie4");  // tdie3 has no event and uses no slot
    // The last service with an event is i = 38, since 39 % 4 == 3, and it fills slot 29.
    EXPECT_EQ(slots.values[29], 40.0 + 38);

    Slots none(0);
    EXPECT_EQ(none.read(), 0);
    Slots few(5);  // exactly five slots: ASan sees any write past them
    EXPECT_EQ(few.read(), 5);
    // Five slots hold tdie0, 1, 2, 4 and 5, so filling stops at the caller's count even though
    // more services have an event.
    EXPECT_EQ(few.name(4), "PMU tdie5");
}

TEST_F(CsmcHid, AFilteredReadAsksOnlyTheServicesItAccepts) {
    hid.list = {{"PMU tdie1", 50.0}, {"NAND CH0 temp", 35.0}, {std::nullopt, 36.0}, {"PMU tdie2", 51.0}};
    ASSERT_TRUE(fetchListOf(hid));
    std::vector<std::string> offered;
    auto accept = [](const char* name, const void* context) {
        // The context is the offered vector; every service's product name is recorded before it is
        // accepted or refused.
        static_cast<std::vector<std::string>*>(const_cast<void*>(context))->push_back(name);
        return std::string_view(name).starts_with("PMU tdie") ? 1 : 0;
    };
    hid.asked.clear();
    Slots slots(4);
    ASSERT_EQ(csmc_hid_temperatures_of(accept, &offered, slots.names.data(), slots.values.data(), 4), 2);
    // A service without a product name is offered as the empty string.
    EXPECT_EQ(offered, (std::vector<std::string>{"PMU tdie1", "NAND CH0 temp", "", "PMU tdie2"}));
    // Only the accepted services (handles 100 and 103) are asked for a temperature; the NAND and
    // nameless services are refused first and never read.
    EXPECT_EQ(hid.asked, (std::vector<iokit::HIDService>{hid.firstHandle, hid.firstHandle + 3}));
    EXPECT_EQ(slots.name(0), "PMU tdie1");
    EXPECT_EQ(slots.name(1), "PMU tdie2");
    EXPECT_EQ(slots.values[1], 51.0);
}

TEST_F(CsmcHid, ANameThatDoesNotFitOrIsNoTextLeavesTheSlotEmpty) {
    // 63 characters are expected to fit a slot; one more character does not.
    const std::string longest(63, 'n');
    hid.list = {{longest, 30.0}, {longest + "n", 31.0}, {std::nullopt, 32.0}, {"", 33.0}};
    ASSERT_TRUE(fetchListOf(hid));
    Slots slots(4);
    ASSERT_EQ(slots.read(), 4);
    EXPECT_EQ(slots.name(0), longest);
    // A name too long for its slot leaves the name empty, but the value is still filled.
    EXPECT_EQ(slots.name(1), "");
    EXPECT_EQ(slots.name(2), "");
    EXPECT_EQ(slots.values[1], 31.0);
    EXPECT_EQ(slots.values[2], 32.0);
}

TEST_F(CsmcHid, TheServiceListIsRefreshedOnEveryThirtiethCall) {
    hid.list = {{"NAND CH0 temp", 35.0}};
    ASSERT_TRUE(fetchListOf(hid));
    hid.list.push_back({"gas gauge battery", 30.0});

    // Whatever call the list was fetched on, the next fetch is 30 calls later,
    // and until then the new service stays unseen.
    std::vector<int> fetchedOn;
    Slots slots(4);
    // Ninety calls give room for exactly three fetches when they are 30 calls apart.
    for (int call = 1; call <= 90; ++call) {
        const int before = hid.listCalls;
        const auto filled = slots.read();
        if (hid.listCalls != before) fetchedOn.push_back(call);
        // Before the first fetch in this loop the old list of one service is used; after it both
        // services are seen.
        if (fetchedOn.empty())
            EXPECT_EQ(filled, 1) << "call " << call;
        else
            EXPECT_EQ(filled, 2) << "call " << call;
    }
    ASSERT_EQ(fetchedOn.size(), 3u);
    EXPECT_EQ(fetchedOn[1] - fetchedOn[0], 30);
    EXPECT_EQ(fetchedOn[2] - fetchedOn[1], 30);
    // The first fetch falls within 30 calls, wherever the earlier calls left the counter.
    EXPECT_LE(fetchedOn[0], 30);
}

TEST_F(CsmcHid, WithoutAnEventSystemClientNothingIsFilledAndTheNextCallTriesAgain) {
    iokit::useInProcess(nullptr, nullptr);
    const testsupport::TemporaryFolder root("csmc-hid");
    // An empty root with no machine, so no event system client can be created.
    setenv("SIMMAC_ROOT", root.path().c_str(), 1);  // and no machine answering there
    // The first call either fails to fetch or refreshes into a failure within 30 calls.
    Slots slots(4);
    int filled = 0;
    // Thirty-one calls guarantee that at least one of them attempts a fetch, and each such attempt
    // fails.
    for (int call = 0; call < 31; ++call) filled = slots.read();
    EXPECT_EQ(filled, 0);

    hid.list = {{"PMU tdie1", 50.0}};
    iokit::useInProcess(nullptr, &hid);
    // After failures no list is held, so this call fetches right away instead of waiting for the
    // thirtieth call.
    EXPECT_EQ(slots.read(), 1);  // no list is held, so this call fetches one
    EXPECT_EQ(hid.listCalls, 1);
}

}  // namespace
