/*
 * Tests the csmc SMC calls against a simulated machine running in this process, with RecordingSMC
 * between them to capture every input record and to inject platform failures. The fixture installs
 * the recorder and machine, opens a connection and clears the records, so each test sees only its
 * own calls. Tests compare whole csmc_param records byte for byte, check which commands each call
 * issues (writes and unsized reads first ask for key info), and check that failing calls leave
 * output buffers unchanged. Multi-key reads are checked against single reads, record for record.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "csmc/csmc.h"
#include "csmc/csmc_write.h"
#include "simmac/InProcessMachine.h"
#include "tests/csmc/RecordingSMC.h"
#include "tests/support/TemporaryFolder.h"

namespace {

// Packs four characters big-endian, first character in the top byte, the order SMC keys and types
// use.
constexpr std::uint32_t key(const char (&text)[5]) {
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
           std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

using Buffer = std::array<std::uint8_t, CSMC_VALUE_SIZE>;

// A buffer of a recognisable byte, so any write into it shows.
Buffer filled(std::uint8_t byte) {
    Buffer buffer;
    buffer.fill(byte);
    return buffer;
}

simmac::MachineTable table() {
    // Model and fan data for the simulated machine, plus two extra keys: TH0x, a 2-byte sp78
    // value, and BIG!, 33 bytes long, larger than a value buffer.
    return simmac::MachineTable::fromJson(Json::parse(R"({
        "model": "Mac14,6", "processor": "Apple M2 Max", "osVersion": "14.5",
        "fans": [{"minimum": 1200, "maximum": 5779}],
        "keys": [{"key": "TH0x", "type": "sp78", "value": 42.5},
                 {"key": "BIG!", "type": "hex_", "size": 33, "bytes": "5A"}]
    })"),
                                          "csmc test");
}

// The simulated machine in this process, every call recorded on its way there.
class Csmc : public testing::Test {
protected:
    void SetUp() override {
        install(true);
        // Opens while the caller counts as root; the recorded records are cleared so tests start
        // from zero calls.
        ASSERT_EQ(csmc_open(&connection), CSMC_SUCCESS);
        recorder.calls.clear();
    }
    void TearDown() override { csmc_close(connection); }
    // Reinstalling replaces the process-wide SMC and machine, so a test can change whether the
    // caller counts as root.
    void install(bool callerIsRoot) { iokit::useInProcess(&recorder, &machine, callerIsRoot); }

    simmac::InProcessMachine machine{table()};
    RecordingSMC recorder{machine};
    std::uint32_t connection = 0;
};

TEST(CsmcOpen, WithoutAnSMCServiceFailsAndLeavesTheConnectionUnset) {
    // No machine in this process, and none answering under an empty root.
    const testsupport::TemporaryFolder root("csmc-open");
    setenv("SIMMAC_ROOT", root.path().c_str(), 1);
    iokit::useInProcess(nullptr, nullptr);
    // A value the failing open must leave as it was.
    std::uint32_t connection = 0xDEADBEEF;
    EXPECT_EQ(csmc_open(&connection), CSMC_NO_SERVICE);
    EXPECT_EQ(connection, 0xDEADBEEFu);
}

TEST_F(Csmc, EveryInputRecordIsZeroedButForTheCommandsFields) {
    csmc_key_info info;
    Buffer bytes{};
    std::uint32_t found = 0;
    ASSERT_EQ(csmc_key_info_for(connection, key("F0Md"), &info), CSMC_SUCCESS);
    ASSERT_EQ(csmc_key_at_index(connection, 0, &found), CSMC_SUCCESS);
    ASSERT_EQ(csmc_read_sized(connection, key("F0Ac"), 4, bytes.data()), CSMC_SUCCESS);
    const std::uint8_t one = 1;
    // A write first asks for key info to learn the key's size, hence the fourth record is a
    // KEY_INFO.
    ASSERT_EQ(csmc_write(connection, key("F0Md"), &one, 1), CSMC_SUCCESS);
    ASSERT_EQ(recorder.commands(), (std::vector<int>{CSMC_CMD_KEY_INFO, CSMC_CMD_KEY_AT_INDEX, CSMC_CMD_READ,
                                                     CSMC_CMD_KEY_INFO, CSMC_CMD_WRITE}));

    // What each call must carry; every other byte of the record must be zero.
    std::array<csmc_param, 5> expected{};
    expected[0].key = key("F0Md");
    expected[0].command = CSMC_CMD_KEY_INFO;
    expected[1].index = 0;
    expected[1].command = CSMC_CMD_KEY_AT_INDEX;
    expected[2].key = key("F0Ac");
    expected[2].data_size = 4;
    expected[2].command = CSMC_CMD_READ;
    // The write's key info record is identical to the first key info call.
    expected[3] = expected[0];
    expected[4].key = key("F0Md");
    expected[4].data_size = 1;
    expected[4].command = CSMC_CMD_WRITE;
    expected[4].bytes[0] = 1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // memcmp compares padding too, so any stray byte in a record fails the test.
        EXPECT_EQ(std::memcmp(&recorder.calls[i], &expected[i], sizeof(csmc_param)), 0) << "call " << i;
    }
    // Index 0 names the key-count key.
    EXPECT_EQ(found, key("#KEY"));
}

TEST_F(Csmc, KeyInfoAndReadReportTheKeysInformationAndValue) {
    csmc_key_info info{};
    // Pre-filled so that bytes past the value show whether the read cleared them.
    Buffer bytes = filled(0xEE);
    ASSERT_EQ(csmc_read(connection, key("TH0x"), &info, bytes.data()), CSMC_SUCCESS);
    EXPECT_EQ(info.key, key("TH0x"));
    EXPECT_EQ(info.size, 2u);
    EXPECT_EQ(info.type, key("sp78"));
    EXPECT_EQ(info.attributes, 0x80);
    // The value's two bytes, and nothing of what the buffer held before.
    Buffer expected{};
    // sp78 keeps the value times 256: 42.5 × 256 = 10880 = 0x2A80, big-endian.
    expected[0] = 0x2A;
    expected[1] = 0x80;
    EXPECT_EQ(bytes, expected);
}

TEST_F(Csmc, AMissingKeyFailsEveryCommandAndTouchesNoOutput) {
    // Sentinel fields; a failed call must write none of them.
    const csmc_key_info untouched{1, 2, 3, 4};
    csmc_key_info info = untouched;
    Buffer bytes = filled(0xEE);
    const std::uint8_t value[4] = {1, 2, 3, 4};
    EXPECT_EQ(csmc_key_info_for(connection, key("NoKy"), &info), CSMC_KEY_NOT_FOUND);
    EXPECT_EQ(csmc_read(connection, key("NoKy"), &info, bytes.data()), CSMC_KEY_NOT_FOUND);
    EXPECT_EQ(csmc_read_sized(connection, key("NoKy"), 4, bytes.data()), CSMC_KEY_NOT_FOUND);
    EXPECT_EQ(csmc_write(connection, key("NoKy"), value, 4), CSMC_KEY_NOT_FOUND);
    EXPECT_EQ(info.key, 1u);
    EXPECT_EQ(info.size, 2u);
    EXPECT_EQ(info.type, 3u);
    EXPECT_EQ(info.attributes, 4);
    EXPECT_EQ(bytes, filled(0xEE));

    std::uint32_t found = 0xABCD;
    // An index past the machine's keys fails with a machine code offset from CSMC_RESULT_BASE, and
    // found keeps its old value.
    EXPECT_EQ(csmc_key_at_index(connection, 99, &found), CSMC_RESULT_BASE + 0xB8);  // index out of range
    EXPECT_EQ(found, 0xABCDu);
}

TEST_F(Csmc, APlatformFailurePassesUnchanged) {
    install(false);  // the user client refuses writes to a caller who is not root
    const std::uint8_t one = 1;
    // The platform's refusal is returned as it is, not mapped to a csmc code, and the key keeps
    // its value.
    EXPECT_EQ(csmc_write(connection, key("F0Md"), &one, 1), kIOReturnNotPrivileged);
    EXPECT_EQ(machine.with([](simmac::Machine& m) { return m.key(key("F0Md"))->bytes; }), std::vector<std::uint8_t>{0});

    // From here every call the recorder sees fails before reaching the machine.
    recorder.failWith = kIOReturnNoDevice;
    csmc_key_info info{9, 9, 9, 9};
    Buffer bytes = filled(0xEE);
    EXPECT_EQ(csmc_key_info_for(connection, key("F0Md"), &info), kIOReturnNoDevice);
    EXPECT_EQ(csmc_read_sized(connection, key("F0Md"), 1, bytes.data()), kIOReturnNoDevice);
    EXPECT_EQ(info.size, 9u);
    EXPECT_EQ(bytes, filled(0xEE));
}

TEST_F(Csmc, ValuesLargerThanThirtyTwoBytesAreNeverRead) {
    csmc_key_info info{};
    Buffer bytes = filled(0xEE);
    EXPECT_EQ(csmc_read(connection, key("BIG!"), &info, bytes.data()), CSMC_TOO_LARGE);
    // Key info was copied out before the size check refused the read.
    EXPECT_EQ(info.size, 33u);  // key info succeeded and says so
    EXPECT_EQ(csmc_read_sized(connection, key("BIG!"), 33, bytes.data()), CSMC_TOO_LARGE);
    // Only one KEY_INFO reaches the platform: the unsized read needs it to learn the size, and
    // neither read is issued once the size is over the buffer.
    EXPECT_EQ(recorder.commands(), std::vector<int>{CSMC_CMD_KEY_INFO});
    EXPECT_EQ(bytes, filled(0xEE));
}

TEST_F(Csmc, ReadOfSizeZeroIssuesTheReadAndClearsTheBuffer) {
    Buffer bytes = filled(0xEE);
    EXPECT_EQ(csmc_read_sized(connection, key("F0Ac"), 0, bytes.data()), CSMC_SUCCESS);
    EXPECT_EQ(recorder.commands(), std::vector<int>{CSMC_CMD_READ});
    // A zero-size read is still sent to the machine, and the whole buffer comes back zeroed.
    EXPECT_EQ(bytes, Buffer{});
}

TEST_F(Csmc, WriteOnlyOfExactlyTheKeysSize) {
    const std::uint8_t four[4] = {1, 2, 3, 4};
    // F0Md is one byte, so four bytes are refused after its key info has been read.
    EXPECT_EQ(csmc_write(connection, key("F0Md"), four, 4), CSMC_BAD_LENGTH);
    const std::vector<std::uint8_t> tooLong(33, 1);
    EXPECT_EQ(csmc_write(connection, key("BIG!"), tooLong.data(), 33), CSMC_BAD_LENGTH);
    // Both refused writes stop after key info; no WRITE goes out.
    EXPECT_EQ(recorder.commands(), (std::vector<int>{CSMC_CMD_KEY_INFO, CSMC_CMD_KEY_INFO}));

    EXPECT_EQ(csmc_write(connection, key("F0Md"), four, 1), CSMC_SUCCESS);
    EXPECT_EQ(recorder.calls.back().command, CSMC_CMD_WRITE);
    EXPECT_EQ(recorder.calls.back().data_size, 1u);
    EXPECT_EQ(machine.with([](simmac::Machine& m) { return m.key(key("F0Md"))->bytes; }), std::vector<std::uint8_t>{1});

    // With the size known, the same rule and only the write itself.
    recorder.calls.clear();
    // The caller-given size is checked against the length without asking the SMC, so nothing is
    // recorded.
    EXPECT_EQ(csmc_write_sized(connection, key("F0Md"), 1, four, 4), CSMC_BAD_LENGTH);
    EXPECT_EQ(csmc_write_sized(connection, key("BIG!"), 33, tooLong.data(), 33), CSMC_BAD_LENGTH);
    EXPECT_TRUE(recorder.calls.empty());
    const std::uint8_t zero = 0;
    EXPECT_EQ(csmc_write_sized(connection, key("F0Md"), 1, &zero, 1), CSMC_SUCCESS);
    EXPECT_EQ(recorder.commands(), std::vector<int>{CSMC_CMD_WRITE});
    EXPECT_EQ(machine.with([](simmac::Machine& m) { return m.key(key("F0Md"))->bytes; }), std::vector<std::uint8_t>{0});
}

TEST_F(Csmc, ReadsOfManyKeysAnswerAsSingleReadsWould) {
    // More reads than go to the platform at once, with a missing key, a size
    // never read and a size of zero among them.
    struct Read {
        std::uint32_t key;
        std::uint32_t size;
    };
    std::vector<Read> reads;
    // Twelve rounds of four give 48 reads.
    for (int round = 0; round < 12; ++round) {
        reads.push_back({key("TH0x"), 2});
        reads.push_back({key("NoKy"), 4});
        reads.push_back({key("BIG!"), 33});
        // Alternating between 4 and 0 puts zero-size reads among the others.
        reads.push_back({key("F0Mn"), round % 2 == 0 ? 4u : 0u});
    }
    const auto count = reads.size();
    std::vector<Buffer> single(count, filled(0xEE));
    std::vector<std::int32_t> singleStatus(count);
    for (std::size_t i = 0; i < count; ++i)
        singleStatus[i] = csmc_read_sized(connection, reads[i].key, reads[i].size, single[i].data());
    const auto singleCalls = recorder.calls;
    recorder.calls.clear();

    std::vector<std::uint32_t> keys, sizes;
    for (const auto& read : reads) {
        keys.push_back(read.key);
        sizes.push_back(read.size);
    }
    std::vector<Buffer> many(count, filled(0xEE));
    // Pre-filled with a value no call returns, so every status must be written.
    std::vector<std::int32_t> manyStatus(count, 12345);
    // vector<Buffer> is contiguous, so many[0].data() gives one block where read i uses bytes
    // i*CSMC_VALUE_SIZE onward.
    csmc_read_sized_many(connection, static_cast<std::int32_t>(count), keys.data(), sizes.data(), many[0].data(),
                         manyStatus.data());
    EXPECT_EQ(manyStatus, singleStatus);
    EXPECT_EQ(many, single);
    EXPECT_EQ(singleStatus[1], CSMC_KEY_NOT_FOUND);
    EXPECT_EQ(singleStatus[2], CSMC_TOO_LARGE);
    EXPECT_EQ(single[1], filled(0xEE)) << "a failed read leaves its buffer alone";
    // The batched read must issue the very same records in the same order; BIG! reads, too large
    // for the buffer, send none in either path.
    ASSERT_EQ(recorder.calls.size(), singleCalls.size()) << "the same records, the too large sizes none";
    for (std::size_t i = 0; i < singleCalls.size(); ++i)
        EXPECT_EQ(std::memcmp(&recorder.calls[i], &singleCalls[i], sizeof(csmc_param)), 0) << i;

    // A platform that fails fails every read alike.
    recorder.failWith = kIOReturnNoDevice;
    // Only the first two reads, both of which would otherwise reach the platform.
    csmc_read_sized_many(connection, 2, keys.data(), sizes.data(), many[0].data(), manyStatus.data());
    EXPECT_EQ(manyStatus[0], kIOReturnNoDevice);
    EXPECT_EQ(manyStatus[1], kIOReturnNoDevice);
}

TEST_F(Csmc, AClosedConnectionNoLongerAnswers) {
    csmc_close(connection);
    csmc_key_info info;
    // After close the handle is refused with the platform's not-open code.
    EXPECT_EQ(csmc_key_info_for(connection, key("F0Md"), &info), kIOReturnNotOpen);
    // Reopens so that TearDown closes an open connection.
    ASSERT_EQ(csmc_open(&connection), CSMC_SUCCESS);
}

}  // namespace
