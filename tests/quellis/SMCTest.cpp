/*
 * Runs SMC against a machine simulated in-process, checking key info and reads, error codes, key
 * listing and ownership of the connection. Most tests use a fixture whose machine is built from a
 * small JSON table. Others install a hand-filled KeyTableSMC or none, and must reset the
 * in-process hook afterwards because it outlives the test. codeOf turns a thrown SMCError into its
 * code, so each failure is compared as a number.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "Quellis/smc/SMC.h"
#include "csmc/csmc.h"
#include "simmac/InProcessMachine.h"
#include "tests/quellis/KeyTableSMC.h"
#include "tests/support/TemporaryFolder.h"

namespace {

// B0AC holds −1200 in two bytes with attributes 132. RPLT is text padded to eight bytes. BIG!
// claims 33 bytes, a size that reads reject.
simmac::MachineTable table() {
    return simmac::MachineTable::fromJson(Json::parse(R"({
        "model": "Mac14,6", "processor": "Apple M2 Max", "osVersion": "14.5",
        "fans": [{"minimum": 1200, "maximum": 5779}],
        "keys": [{"key": "B0AC", "type": "si16", "value": -1200, "attributes": 132},
                 {"key": "RPLT", "type": "ch8*", "size": 8, "text": "J416c"},
                 {"key": "BIG!", "type": "hex_", "size": 33, "bytes": "5A"}]
    })"),
                                          "SMC test");
}

// Returns 0 when the call throws nothing; exceptions other than SMCError pass through.
template <typename F>
std::int32_t codeOf(F&& call) {
    try {
        call();
    } catch (const SMCError& error) {
        return error.code();
    }
    return 0;
}

class SMCTest : public testing::Test {
protected:
    simmac::InProcessMachine machine{table()};
};

TEST(SMCOpen, WithoutAnSMCRaisesNoService) {
    const testsupport::TemporaryFolder root("smc-open");
    // An empty simulation root and no in-process SMC leave no service to open, so the constructor
    // itself throws.
    setenv("SIMMAC_ROOT", root.path().c_str(), 1);
    iokit::useInProcess(nullptr, nullptr);
    EXPECT_EQ(codeOf([] { SMC smc; }), static_cast<std::int32_t>(0xE00002F0));
}

TEST_F(SMCTest, InfoAndReadCarryTheKeysInformation) {
    const SMC smc;
    EXPECT_EQ(smc.info(FourCC("B0AC")), (SMCKeyInfo{FourCC("B0AC"), FourCC("si16"), 2, 132}));
    const auto reading = smc.read("B0AC");
    // The bytes are −1200 as a big-endian si16, 0xFB50.
    EXPECT_EQ(reading, (SMCReading{FourCC("B0AC"), FourCC("si16"), 2, 132, {0xFB, 0x50}}));
    EXPECT_EQ(reading.value(), SMCValue{SMCValue::Number{-1200}});
    EXPECT_EQ(smc.read("RPLT").value(), SMCValue{SMCValue::Text{"J416c"}});
    EXPECT_EQ(smc.read("RPLT").bytes.size(), 8u);

    EXPECT_EQ(codeOf([&] { smc.info(FourCC("NoKy")); }), 0x10084);
    EXPECT_EQ(codeOf([&] { smc.read("NoKy"); }), 0x10084);
    // The oversized key fails with SMC result 0xFF.
    EXPECT_EQ(codeOf([&] { smc.read("BIG!"); }), 0x100FF);
}

TEST_F(SMCTest, ReadingAKnownKeyIsOneReadCommand) {
    const SMC smc;
    const auto info = smc.info(FourCC("B0AC"));
    machine.clearCommands();
    // Given the info, read skips the lookup, and the machine sees one read command carrying the
    // key and size.
    EXPECT_EQ(smc.read(info), SMCValue{SMCValue::Number{-1200}});
    EXPECT_EQ(machine.commands(), (std::vector<simmac::SmcCommand>{{CSMC_CMD_READ, FourCC("B0AC").raw, 2}}));

    // Sizes the layer can never read fail without a call.
    machine.clearCommands();
    // Sizes of −1, 33 and 2^32 are rejected before any command is sent.
    for (const std::int64_t size : {-1LL, 33LL, 1LL << 32}) {
        EXPECT_EQ(codeOf([&] { smc.read(SMCKeyInfo{info.key, info.type, size, 0}); }), 0x100FF) << size;
    }
    EXPECT_TRUE(machine.commands().empty());
    // An unknown key with an acceptable size still reaches the machine and fails there.
    EXPECT_EQ(codeOf([&] { smc.read(SMCKeyInfo{FourCC("NoKy"), FourCC("ui8 "), 1, 0}); }), 0x10084);
}

TEST_F(SMCTest, HasNeverRaises) {
    const SMC smc;
    EXPECT_TRUE(smc.has("F0Md"));
    EXPECT_FALSE(smc.has("Ftst"));
    // An injected failure makes has answer false instead of throwing.
    machine.with([](simmac::Machine& m) { m.injectFailure(FourCC("F0Md").raw, 0x85); });
    EXPECT_FALSE(smc.has("F0Md"));
}

TEST_F(SMCTest, AllKeysListsEveryKeyInIndexOrder) {
    const SMC smc;
    const auto count = machine.with([](simmac::Machine& m) { return m.keyCount(); });
    EXPECT_EQ(smc.keyCount(), static_cast<std::int64_t>(count));
    const auto keys = smc.allKeys();
    ASSERT_EQ(keys.size(), count);
    EXPECT_EQ(keys.front(), FourCC("#KEY"));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));  // the machine lists keys by code
    EXPECT_EQ(smc.key(1), keys[1]);
    // An index equal to the count is past the end and fails with its own code.
    EXPECT_EQ(codeOf([&] { smc.key(static_cast<std::uint32_t>(count)); }), 0x100B8);
}

TEST(SMCKeyList, ACountThatIsNoNumberListsNothingAndAFailingIndexRaises) {
    KeyTableSMC keys;
    keys.add("#KEY", "ch8*", {'3', 0});
    keys.add("Tp01", "flt ", KeyTableSMC::flt(40));
    iokit::useInProcess(&keys, nullptr);
    SMC smc;
    // A #KEY that decodes as text is no count, so the SMC reports zero keys and lists none.
    EXPECT_EQ(smc.keyCount(), 0);
    EXPECT_TRUE(smc.allKeys().empty());

    // The count claims three keys with two present, so the third index fails and allKeys throws
    // instead of returning a short list.
    keys.keys[0] = {"#KEY", "ui32", KeyTableSMC::ui32(3), 4};  // one more than there are
    EXPECT_EQ(smc.keyCount(), 3);
    EXPECT_EQ(codeOf([&] { smc.allKeys(); }), 0x10084);
    keys.keys[0] = {"#KEY", "si32", KeyTableSMC::ui32(0xFFFFFFFF), 4};
    // 0xFFFFFFFF read as si32 is −1, and a negative count is treated as zero.
    EXPECT_EQ(smc.keyCount(), 0);
    // The hook is reset so later tests don't see this table.
    iokit::useInProcess(nullptr, nullptr);
}

TEST_F(SMCTest, TheConnectionIsClosedOnceByItsLastOwner) {
    std::uint32_t first = 0;
    auto isOpen = [](std::uint32_t connection) {
        csmc_key_info info;
        return csmc_key_info_for(connection, FourCC("FNum").raw, &info) != kIOReturnNotOpen;
    };
    {
        SMC moved;
        first = moved.connection();
        SMC owner(std::move(moved));
        {
            // Moving hands the connection on, so only the last owner's destructor closes it.
            const SMC gone(std::move(owner));  // the moved-from objects close nothing
            EXPECT_TRUE(isOpen(first));
            EXPECT_TRUE(gone.has("FNum"));
        }
        EXPECT_FALSE(isOpen(first));
    }
    SMC target;
    const auto replaced = target.connection();
    SMC source;
    const auto kept = source.connection();
    // Move assignment closes the target's own connection and takes over the source's.
    target = std::move(source);
    EXPECT_FALSE(isOpen(replaced));
    EXPECT_TRUE(isOpen(kept));
    EXPECT_EQ(target.connection(), kept);
}

}  // namespace
