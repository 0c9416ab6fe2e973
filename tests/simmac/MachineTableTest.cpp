/*
 * Checks that machine tables load and that bad ones are rejected with a readable reason.
 * `failureOf` runs a load and turns any thrown `std::exception` into its message, or into the
 * marker "(loaded)" when nothing is thrown. One test loads every shipped table. Another loads from
 * files that are broken, absent or outside the shipped set. The last changes one field of a valid
 * base table at a time and looks for a fragment of the expected message.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "simmac/Machine.h"
#include "simmac/MachineTable.h"

namespace {

using simmac::MachineTable;

// Only `std::exception` and its subclasses are caught; anything else thrown by the load escapes
// and fails the test outright.
std::string failureOf(const std::function<void()>& load) {
    try {
        load();
    } catch (const std::exception& error) {
        return error.what();
    }
    // "(loaded)" is the success marker that the last check of ContentFaultsAreNamed compares
    // against.
    return "(loaded)";
}

TEST(MachineTable, EveryShippedTableLoads) {
    // Walks whatever sits in the shipped table folder, so adding a table file puts it under this
    // test with no change here.
    for (const auto& entry : std::filesystem::directory_iterator(MachineTable::folder())) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().string());
        // The file's stem is passed as a bare name, which takes the shipped-table lookup rather
        // than the path branch.
        const auto table = MachineTable::named(entry.path().stem().string());
        EXPECT_FALSE(table.model.empty());
        simmac::Machine machine(table);
        // Whatever the table, the machine's FNum key holds a single byte equal to the number of
        // fans; a two-fan table gives {2}.
        EXPECT_EQ(machine.key(simmac::smc::keyCode("FNum"))->bytes,
                  std::vector<std::uint8_t>{static_cast<std::uint8_t>(table.fans.size())});
    }
    EXPECT_TRUE(MachineTable::named("two-fan-laptop").testKey);
    EXPECT_FALSE(MachineTable::named("laptop-without-ftst").testKey);
    EXPECT_EQ(MachineTable::named("one-fan-desktop").fans.size(), 1u);
}

TEST(MachineTable, FilesThatAreNoTableSayWhy) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "simmac-table-test";
    std::filesystem::create_directories(folder);
    const auto broken = folder / "broken.json";
    // The temporary stream is destroyed at the end of this statement, so the truncated JSON is
    // flushed and closed before the load below reads it.
    std::ofstream(broken) << "{\"model\": \"Mac14,6\",";
    const std::string notJson = failureOf([&] { MachineTable::named(broken.string()); });
    // The message must name the offending file as well as the kind of fault.
    EXPECT_NE(notJson.find(broken.string()), std::string::npos) << notJson;
    EXPECT_NE(notJson.find("not JSON"), std::string::npos) << notJson;

    EXPECT_NE(failureOf([&] { MachineTable::named((folder / "absent.json").string()); }).find("cannot be read"),
              std::string::npos);
    // A name without a slash that matches no shipped table gets its own message, distinct from an
    // unreadable path.
    EXPECT_NE(failureOf([] { MachineTable::named("no-such-machine"); }).find("no machine named"), std::string::npos);
    EXPECT_NE(failureOf([] { MachineTable::named("../etc"); }).find("cannot be read"), std::string::npos)
        << "a name with a slash is a path, never looked up among the shipped tables";
}

TEST(MachineTable, ContentFaultsAreNamed) {
    // The smallest table that loads, as the final check confirms.
    const Json base = {{"model", "Mac14,6"}, {"processor", "Apple M2"}, {"osVersion", "14.5"}};
    struct Case {
        Json patch;
        const char* message;
    };
    // Each patch changes one part of the base. For example, nine identical fans exceed the limit
    // of eight, and a key given in both "temperatures" and "keys" is reported as given twice.
    const Case cases[] = {
        {{{"model", 14}}, "model: expected a text"},
        {{{"fans", {{{"minimum", 3000}, {"maximum", 1200}}}}}, "minimum <= maximum"},
        {{{"fans", Json::array({{{"minimum", 1}, {"maximum", 2}},
                                {{"minimum", 1}, {"maximum", 2}},
                                {{"minimum", 1}, {"maximum", 2}},
                                {{"minimum", 1}, {"maximum", 2}},
                                {{"minimum", 1}, {"maximum", 2}},
                                {{"minimum", 1}, {"maximum", 2}},
                                {{"minimum", 1}, {"maximum", 2}},
                                {{"minimum", 1}, {"maximum", 2}},
                                {{"minimum", 1}, {"maximum", 2}}})}},
         "at most 8 fans"},
        {{{"keys", {{{"key", "Tp0"}, {"type", "flt "}, {"value", 1}}}}}, "four printable characters"},
        {{{"keys", {{{"key", "RPLT"}, {"type", "ch8*"}, {"value", 1}}}}}, "needs a numeric type"},
        {{{"keys", {{{"key", "RPLT"}, {"type", "ch8*"}}}}}, "exactly one of"},
        {{{"keys", {{{"key", "XXXX"}, {"type", "hex_"}, {"bytes", "0G"}}}}}, "not hexadecimal"},
        {{{"keys", {{{"key", "XXXX"}, {"type", "ch8*"}, {"size", 2}, {"text", "long"}}}}}, "longer than"},
        {{{"keys", {{{"key", "FNum"}, {"type", "ui8 "}, {"value", 3}}}}}, "FNum is given twice"},
        {{{"temperatures", {{{"key", "Tp01"}, {"type", "ch8*"}}}}}, "numeric type"},
        {{{"temperatures", {{{"key", "Tp01"}, {"hid", "PMU tdie1"}}}}}, "exactly one of"},
        {{{"temperatures", {{{"key", "Tp01"}, {"type", "flt "}}}},
          {"keys", {{{"key", "Tp01"}, {"type", "flt "}, {"value", 1}}}}},
         "Tp01 is given twice"},
        {{{"power", {{"battery", false}, {"source", "battery"}}}}, "without a battery"},
        {{{"applications", {{{"bundleId", "a.b"}, {"name", "../../etc"}}}}}, "not a name"},
        {{{"applications", {{{"bundleId", "a b"}, {"name", "App"}}}}}, "not a bundle identifier"},
        {{{"thermalManager", {{"quietBelow", 90}, {"fullAbove", 60}}}}, "fullAbove"},
        // Temperatures the physics could overflow with: no SMC type encodes infinity.
        {{{"temperatures", {{{"key", "Tp01"}, {"type", "flt "}, {"idle", -1e308}, {"full", 1e308}}}}},
         "\"idle\" must lie in"},
        {{{"temperatures", {{{"hid", "PMU tdie1"}, {"full", 1e308}}}}}, "\"full\" must lie in"},
        {{{"temperatures", {{{"hid", "PMU tdie1"}, {"cooling", 1e308}}}}}, "\"cooling\" must lie in"},
        {{{"ambient", -1e308}}, "\"ambient\" must lie in"},
        {{{"thermalManager", {{"quietBelow", -1e308}}}}, "\"quietBelow\" must lie in"},
    };
    for (const auto& c : cases) {
        // A fresh copy per case keeps one patch from leaking into the next.
        Json table = base;
        // `update` replaces the base's top-level fields with those in the patch and adds any the
        // base lacks.
        table.update(c.patch);
        // "test" is the source label that fromJson receives alongside the table.
        const std::string message = failureOf([&] { MachineTable::fromJson(table, "test"); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.patch.dump() << " -> " << message;
    }
    EXPECT_EQ(failureOf([&] { MachineTable::fromJson(base, "test"); }), "(loaded)");
}

}  // namespace
