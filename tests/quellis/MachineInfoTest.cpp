/*
 * Points SIMMAC_ROOT at a temporary folder and writes a machine.json identity table under it. It
 * then checks what MachineInfo::current and the sysctl text helpers read back. Missing or
 * unparsable tables, wrong value types and malformed versions give empty fields. Texts end at a
 * zero byte, invalid UTF-8 is replaced, and the JSON form of MachineInfo requires all three keys.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Quellis/identity/MachineInfo.h"
#include "tests/support/TemporaryFolder.h"

namespace {

// A private machine root with an identity table the test writes.
class MachineTable : public ::testing::Test {
protected:
    testsupport::TemporaryFolder folder{"machine-info"};
    // root must be declared after folder, because members are built in declaration order and root
    // reads folder.path().
    std::filesystem::path root = folder.path();

    // The final argument 1 overwrites any value already in the environment. TearDown removes the
    // variable so later tests see no machine root.
    void SetUp() override { ::setenv("SIMMAC_ROOT", root.c_str(), 1); }
    void TearDown() override { ::unsetenv("SIMMAC_ROOT"); }
    void write(const std::string& content) {
        std::filesystem::create_directories(root / "var/run/simmac");
        std::ofstream(root / "var/run/simmac/machine.json", std::ios::binary) << content;
    }
};

TEST_F(MachineTable, ReadsTheSimulatedMachinesTable) {
    write(R"({"hw.model": "Mac14,2", "machdep.cpu.brand_string": "Apple M2", "kern.osproductversion": "14.5"})");
    // A two-part version "14.5" comes back padded to three parts, "14.5.0".
    EXPECT_EQ(MachineInfo::current(), (MachineInfo{"Mac14,2", "Apple M2", "14.5.0"}));
    EXPECT_EQ(sysctlString("no.such.name"), "");
}

TEST_F(MachineTable, EveryValueThatCannotBeReadIsEmpty) {
    struct Case {
        const char* what;
        std::optional<std::string> table;
        MachineInfo expected;
    };
    const std::vector<Case> cases{
        {"no table", std::nullopt, {"", "", ""}},
        {"not JSON", "{", {"", "", ""}},
        {"not an object", "[]", {"", "", ""}},
        {"keys missing", R"({"hw.model": "Mac14,2"})", {"Mac14,2", "", ""}},
        {"values of another type",
         R"({"hw.model": 5, "machdep.cpu.brand_string": null, "kern.osproductversion": 14})",
         {"", "", ""}},
        {"unreadable versions", R"({"kern.osproductversion": "14.x"})", {"", "", ""}},
        {"too many version parts", R"({"kern.osproductversion": "14.5.1.2"})", {"", "", ""}},
        {"a full version", R"({"kern.osproductversion": "15.0.1"})", {"", "", "15.0.1"}},
    };
    for (const auto& c : cases) {
        // Removing var between cases clears the previous table, so a case without a table really
        // has none.
        std::filesystem::remove_all(root / "var");
        if (c.table) write(*c.table);
        EXPECT_EQ(MachineInfo::current(), c.expected) << c.what;
    }
}

TEST_F(MachineTable, ATextStopsAtItsZeroByte) {
    write("{\"hw.model\": \"Mac\\u0000tail\", \"machdep.cpu.brand_string\": \"M\xC3\xA9\"}");
    EXPECT_EQ(sysctlString("hw.model"), "Mac");
    EXPECT_EQ(sysctlString("machdep.cpu.brand_string"), "M\xC3\xA9");
}

TEST(MachineInfoText, EndsAtTheZeroByteAndRepairsInvalidUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"M\xC3\xA9 \xF0\x9F\x98\x80", "M\xC3\xA9 \xF0\x9F\x98\x80"},
        {"M\xE9", "M\xEF\xBF\xBD"},          // a Latin-1 byte
        {"a\xE2\x82", "a\xEF\xBF\xBD"},      // cut short at the end
        {std::string("ab\0\xFF", 4), "ab"},  // the value ends at its zero byte
    };
    // PrintToString shows the input bytes escaped, so a failing case can be identified.
    for (const auto& [bytes, text] : cases) EXPECT_EQ(sysctlText(bytes), text) << testing::PrintToString(bytes);
}

TEST(MachineInfoJson, AllThreeKeysAreRequired) {
    const MachineInfo info{"Mac14,2", "Apple M2", "14.5.0"};
    const Json json = info;
    // The JSON keys are model, chip and macOS, not the sysctl names.
    EXPECT_EQ(json, Json::parse(R"({"model":"Mac14,2","chip":"Apple M2","macOS":"14.5.0"})"));
    EXPECT_EQ(json.get<MachineInfo>(), info);
    // A missing key and a non-string version both raise DecodeError instead of defaulting.
    EXPECT_THROW(Json::parse(R"({"model":"m","chip":"c"})").get<MachineInfo>(), DecodeError);
    EXPECT_THROW(Json::parse(R"({"model":"m","chip":"c","macOS":14})").get<MachineInfo>(), DecodeError);
}

}  // namespace
