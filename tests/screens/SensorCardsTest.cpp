/*
 * Checks the pure helpers behind the sensors screen. groupCards splits a snapshot's readings into
 * one card per sensor group, in group order, each listing its readings hottest first.
 * tileTemperature and tileTooltip turn one reading into a tile's text and its tooltip. The
 * readings come from a small factory whose source defaults to SMC.
 */
#include <gtest/gtest.h>

#include "MorvaneFanControl/screens/sensors/SensorCards.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::sensors {
namespace {

SensorReading reading(std::string id, SensorGroup group, double celsius,
                      SensorReading::Source source = SensorReading::Source::smc) {
    SensorReading r;
    r.id = std::move(id);
    r.group = group;
    r.celsius = celsius;
    r.source = source;
    return r;
}

// Card order is compared as one vector of ids.
std::vector<std::string> ids(const GroupCard& card) {
    std::vector<std::string> result;
    for (const auto& r : card.readings) result.push_back(r.id);
    return result;
}

TEST(SensorCards, OneCardPerGroupWithReadingsInGroupOrderWithoutHottest) {
    ThermalSnapshot snapshot;
    // The SSD reading comes first in the snapshot, yet the CPU card leads, so cards follow group
    // order. The CPU card's value is its only reading, 50.
    snapshot.readings = {reading("TH0a", SensorGroup::ssd, 40), reading("Tp01", SensorGroup::cpu, 50)};
    const auto cards = groupCards(snapshot);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].group, SensorGroup::cpu);
    EXPECT_EQ(cards[0].value, 50);
    EXPECT_EQ(cards[1].group, SensorGroup::ssd);
    // An empty snapshot yields no cards.
    EXPECT_TRUE(groupCards(ThermalSnapshot{}).empty());
}

TEST(SensorCards, ReadingsHottestFirstEqualOnesInSnapshotOrder) {
    ThermalSnapshot snapshot;
    snapshot.readings = {reading("a", SensorGroup::cpu, 51.2), reading("b", SensorGroup::gpu, 70),
                         reading("c", SensorGroup::cpu, 63.9), reading("d", SensorGroup::cpu, 51.2),
                         reading("e", SensorGroup::cpu, 51.2)};
    const auto cards = groupCards(snapshot);
    ASSERT_EQ(cards.size(), 2u);
    // c (63.9) leads, then a, d and e, all 51.2, keep their snapshot order.
    EXPECT_EQ(ids(cards[0]), (std::vector<std::string>{"c", "a", "d", "e"}));
    EXPECT_EQ(ids(cards[1]), (std::vector<std::string>{"b"}));
}

TEST(SensorCards, TileShowsOneDecimalTooltipTwoAndTheSource) {
    L10n::set("en");
    const SensorReading smc = reading("Tp01", SensorGroup::cpu, 48.257);
    const SensorReading hid = reading("PMU tdie1", SensorGroup::soc, 48.257, SensorReading::Source::hid);
    // 48.257 shows as 48.3 on the tile. The tooltip shows 48.26 after the label, the source name
    // and the raw id.
    EXPECT_EQ(tileTemperature(smc), "48.3 °C");
    EXPECT_EQ(tileTooltip(smc), smc.label() + " · SMC Tp01: 48.26 °C");
    EXPECT_EQ(tileTooltip(hid), hid.label() + " · HID PMU tdie1: 48.26 °C");
}

}  // namespace
}  // namespace morvane::sensors
