// The SMC service of the simulated machine as a caller sees it through the
// I/O Kit stand-in: the four commands, their result bytes, the privilege check
// for writes, injected failures and the command log.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "SmcClient.h"
#include "simmac/InProcessMachine.h"

namespace {

using simmac::InProcessMachine;
using simmac::SmcCommand;
using simmac::test::SmcClient;
namespace smc = simmac::smc;

// The environment change stays in force for the rest of this test process.
TEST(SmcService, NoMachineNoService) {
    ::setenv("SIMMAC_ROOT", "/nonexistent/simmac-unit-test", 1);
    // With the root pointing nowhere, the lookup must find no service rather than reach a machine
    // left running elsewhere.
    EXPECT_EQ(IOServiceGetMatchingService(kIOMainPortDefault, "AppleSMC"), 0u) << "no machine may answer in unit tests";
    InProcessMachine machine("two-fan-laptop");
    // Even with an in-process machine, IOHIDSystem is not matched as a service.
    EXPECT_EQ(IOServiceGetMatchingService(kIOMainPortDefault, "IOHIDSystem"), 0u);
}

TEST(SmcService, KeyInfoDescribesEachKindOfKey) {
    InProcessMachine machine("two-fan-laptop");
    SmcClient smc;
    struct Case {
        const char* key;
        std::uint32_t size;
        const char* type;
        std::uint8_t attributes;
    };
    // Each case covers one kind of key; its size, type text and attributes byte must all match.
    for (const Case& c :
         {Case{"F0Ac", 4, "flt ", 0x80}, Case{"F1Tg", 4, "flt ", 0xC0}, Case{"F0Md", 1, "ui8 ", 0xC0},
          Case{"Ftst", 1, "ui8 ", 0xC0}, Case{"FNum", 1, "ui8 ", 0x80}, Case{"#KEY", 4, "ui32", 0x80},
          Case{"TH0x", 8, "ioft", 0x80}, Case{"Tp0X", 2, "sp78", 0x80}, Case{"F0ID", 16, "{fds", 0x80}}) {
        const auto answer = smc.info(c.key);
        // ASSERT leaves the test at the first failed call, so the record fields of a failed answer
        // are never compared.
        ASSERT_EQ(answer.status, kIOReturnSuccess) << c.key;
        EXPECT_EQ(answer.result(), 0) << c.key;
        EXPECT_EQ(answer.dataSize(), c.size) << c.key;
        EXPECT_EQ(answer.type(), c.type) << c.key;
        EXPECT_EQ(answer.record[smc::attributesOffset], c.attributes) << c.key;
    }
}

TEST(SmcService, ReadsGiveTheMachinesValues) {
    InProcessMachine machine("two-fan-laptop");
    SmcClient smc;
    // These expected numbers are the values the "two-fan-laptop" profile sets up.
    EXPECT_EQ(smc.number("FNum"), 2);
    EXPECT_EQ(smc.number("F0Mn"), 1200);
    EXPECT_EQ(smc.number("F1Mx"), 6241);
    EXPECT_EQ(smc.number("F0Md"), 0);
    EXPECT_EQ(smc.number("Ftst"), 0);
    EXPECT_NEAR(smc.number("F0Ac"), 1200, 1) << "an idle machine's fans run at their minimum";
    const double cpu = smc.number("Tp01");
    // The reference value comes from the machine itself through with(); the tolerance allows for
    // the value passing through the key's stored type.
    EXPECT_NEAR(cpu, *machine.with([](auto& m) { return m.temperature("Tp01"); }), 1e-4);
    EXPECT_GT(cpu, 30);
    EXPECT_NEAR(smc.number("TH0x"), *machine.with([](auto& m) { return m.temperature("TH0x"); }), 1e-4);

    // The bytes past the key's size are zero, whatever size was asked for.
    const auto mode = smc.read("F0Md", 32);
    // F0Md holds one byte, and its value is 0 here, so all 32 bytes that come back are zero.
    EXPECT_EQ(mode.bytes(32), std::vector<std::uint8_t>(32, 0));
    const auto text = smc.read("RPLT", 8);
    EXPECT_EQ(simmac::describeValue("ch8*", text.bytes(8)), "\"J416c\"");
}

TEST(SmcService, KeysAtIndexAreAscendingAndCountedByKEY) {
    InProcessMachine machine("two-fan-laptop");
    SmcClient smc;
    // #KEY is read as a double through number and then used as the count of indices.
    const double count = smc.number("#KEY");
    ASSERT_GT(count, 50);
    std::vector<std::string> keys;
    // Index i runs from 0 to count - 1, and each index must give result 0.
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(count); ++i) {
        const auto answer = smc.keyAt(i);
        ASSERT_EQ(answer.status, kIOReturnSuccess);
        ASSERT_EQ(answer.result(), 0) << i;
        keys.push_back(answer.key());
    }
    // Sorted with no duplicates: together these two checks mean strictly ascending.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
    // '#' sorts below letters and digits, so #KEY comes first among these keys.
    EXPECT_EQ(keys.front(), "#KEY");
    for (const char* key : {"FNum", "Ftst", "F0Md", "F1Tg", "PMU "}) {
        // "PMU " must be absent from the key list; each of the other keys must appear exactly
        // once.
        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), std::string_view(key) == "PMU " ? 0 : 1) << key;
    }
    // The first index past the end answers indexOutOfRange.
    EXPECT_EQ(smc.keyAt(static_cast<std::uint32_t>(count)).result(), smc::indexOutOfRange);
}

TEST(SmcService, MissingKeysAnswer0x84ToEveryCommand) {
    InProcessMachine machine("two-fan-laptop");
    SmcClient smc;
    // The transport succeeds for a missing key; only the result byte reports the failure.
    for (const auto& answer : {smc.info("ZZZZ"), smc.read("ZZZZ", 4), smc.write("ZZZZ", {1})}) {
        EXPECT_EQ(answer.status, kIOReturnSuccess);
        EXPECT_EQ(answer.result(), smc::keyNotFound);
    }
}

TEST(SmcService, WritesChangeFansAndAreCheckedBySizeAndKind) {
    InProcessMachine machine("two-fan-laptop");
    SmcClient smc;
    // The order the fan controller uses: test key, mode, then target.
    EXPECT_EQ(smc.write("Ftst", {1}).result(), 0);
    EXPECT_EQ(smc.write("F0Md", {1}).result(), 0);
    EXPECT_EQ(smc.write("F0Tg", simmac::test::floatBytes(3000)).result(), 0);
    EXPECT_EQ(smc.number("Ftst"), 1);
    EXPECT_EQ(smc.number("F0Md"), 1);
    EXPECT_EQ(smc.number("F0Tg"), 3000);

    // A write must match the key's size exactly: F0Md takes one byte and F0Tg takes four, so any
    // other length is refused.
    EXPECT_EQ(smc.write("F0Md", simmac::test::floatBytes(0)).result(), smc::keySizeMismatch);
    EXPECT_EQ(smc.write("F0Tg", {0}).result(), smc::keySizeMismatch);
    // These writes have the right size but go to keys that can only be read.
    EXPECT_EQ(smc.write("F0Ac", simmac::test::floatBytes(4000)).result(), smc::keyNotWritable);
    EXPECT_EQ(smc.write("FNum", {5}).result(), smc::keyNotWritable);
    EXPECT_EQ(smc.write("Tp01", simmac::test::floatBytes(20)).result(), smc::keyNotWritable);
    EXPECT_EQ(smc.number("F0Md"), 1) << "a refused write changes nothing";
    EXPECT_EQ(smc.number("FNum"), 2);
}

TEST(SmcService, OnlyRootMayWrite) {
    // The machine starts by treating the caller as unprivileged.
    InProcessMachine machine("two-fan-laptop", /*callerIsRoot=*/false);
    SmcClient smc;
    const auto refused = smc.write("F0Md", {1});
    // This refusal comes back as the transport status, not as a result byte.
    EXPECT_EQ(refused.status, kIOReturnNotPrivileged);
    EXPECT_EQ(smc.number("F0Md"), 0) << "reads still work";
    // Privilege is switched on the same machine, with no new client or connection.
    machine.setCallerIsRoot(true);
    EXPECT_EQ(smc.write("F0Md", {1}).status, kIOReturnSuccess);
    EXPECT_EQ(smc.number("F0Md"), 1);
}

TEST(SmcService, InjectedFailuresAnswerForTheirKeyUntilCleared) {
    InProcessMachine machine("two-fan-laptop");
    SmcClient smc;
    // Any result byte can be injected for a key code; passing nullopt clears it again.
    machine.with([](auto& m) { m.injectFailure(simmac::smc::keyCode("F1Ac"), 0x85); });
    EXPECT_EQ(smc.info("F1Ac").result(), 0x85);
    EXPECT_EQ(smc.read("F1Ac", 4).result(), 0x85);
    EXPECT_EQ(smc.info("F0Ac").result(), 0) << "other keys answer normally";
    machine.with([](auto& m) { m.injectFailure(simmac::smc::keyCode("F1Ac"), std::nullopt); });
    EXPECT_EQ(smc.read("F1Ac", 4).result(), 0);
    // A failure can stand for a key the machine lacks, too.
    machine.with([](auto& m) { m.injectFailure(simmac::smc::keyCode("QQQQ"), 0xB7); });
    // For a key the machine lacks, the injected byte wins over keyNotFound.
    EXPECT_EQ(smc.info("QQQQ").result(), 0xB7);
}

TEST(SmcService, CommandLogRecordsEveryCallAndClears) {
    InProcessMachine machine("two-fan-laptop", /*callerIsRoot=*/false);
    SmcClient smc;
    smc.info("F0Ac");
    smc.read("F0Ac", 4);
    smc.write("F0Md", {1});
    smc.keyAt(3);
    // Each entry holds the command, the key code and the data size; the keyAt entry carries the
    // empty key and 0, not index 3.
    const std::vector<SmcCommand> expected{{smc::keyInfo, simmac::smc::keyCode("F0Ac"), 0},
                                           {smc::readKey, simmac::smc::keyCode("F0Ac"), 4},
                                           {smc::writeKey, simmac::smc::keyCode("F0Md"), 1},
                                           {smc::keyAtIndex, simmac::smc::keyCode(""), 0}};
    EXPECT_EQ(machine.commands(), expected) << "refused writes are logged as received";
    // count only tallies entries for the given command.
    EXPECT_EQ(machine.count(smc::readKey), 1u);
    machine.clearCommands();
    EXPECT_TRUE(machine.commands().empty());
}

TEST(SmcService, OnlyTheStructMethodWithWholeRecordsIsAccepted) {
    InProcessMachine machine("two-fan-laptop");
    SmcClient smc;
    iokit::SMCRecord in{}, out{};
    // The command is keyInfo, so any of the bad calls below that got through would show up in
    // count(keyInfo).
    in[smc::commandOffset] = smc::keyInfo;
    std::size_t size = 80;
    // Selector 3 is refused even though both records are whole.
    EXPECT_EQ(IOConnectCallStructMethod(smc.connection(), 3, in.data(), 80, out.data(), &size), kIOReturnBadArgument);
    EXPECT_EQ(IOConnectCallStructMethod(smc.connection(), 2, in.data(), 79, out.data(), &size), kIOReturnBadArgument);
    size = 40;
    // An output capacity of 40 bytes, half a record, is refused.
    EXPECT_EQ(IOConnectCallStructMethod(smc.connection(), 2, in.data(), 80, out.data(), &size), kIOReturnBadArgument);
    size = 80;
    // A handle that was never opened gives kIOReturnNotOpen.
    EXPECT_EQ(IOConnectCallStructMethod(0xFFFF, 2, in.data(), 80, out.data(), &size), kIOReturnNotOpen);
    // An unknown command passes the transport checks; the result byte reports badArgument.
    EXPECT_EQ(smc.call(0x42, "F0Ac").result(), smc::badArgument) << "unknown command";
    EXPECT_EQ(machine.count(smc::keyInfo), 0u) << "refused calls never reach the machine";
}

TEST(HIDServices, ServeProductsAndTemperaturesByHandle) {
    InProcessMachine machine("two-fan-laptop");
    const auto services = iokit::hidServices();
    ASSERT_TRUE(services.has_value());
    std::vector<std::string> nand;
    std::size_t withoutEvent = 0, withoutProduct = 0;
    for (const auto service : *services) {
        const auto product = iokit::hidProduct(service);
        const auto temperature = iokit::hidTemperature(service);
        if (!product) ++withoutProduct;
        if (!temperature) ++withoutEvent;
        // Only products whose name starts with "NAND" are collected; both of them carry the same
        // name.
        if (product && product->starts_with("NAND")) nand.push_back(*product);
        if (product && *product == "PMU tdie1") {
            EXPECT_NEAR(*temperature, *machine.with([](auto& m) { return m.temperature("PMU tdie1"); }), 1e-9);
        }
    }
    EXPECT_EQ(nand, (std::vector<std::string>{"NAND CH0 temp", "NAND CH0 temp"}));
    // Exactly one service has no temperature event and exactly one has no product.
    EXPECT_EQ(withoutEvent, 1u);
    EXPECT_EQ(withoutProduct, 1u);
    EXPECT_EQ(iokit::hidProduct(0), std::nullopt) << "unknown handle";
    EXPECT_EQ(iokit::hidTemperature(0), std::nullopt);
    // Listing happened once; the per-handle product and temperature lookups are not list calls.
    EXPECT_EQ(machine.hidListCalls(), 1u);
}

}  // namespace
