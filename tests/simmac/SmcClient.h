/*
 * SmcClient opens one connection to the AppleSMC service when it is built and closes it when it
 * goes. Each call packs key, size, command, index and payload into a fresh record, sends it
 * through struct method selector 2, and returns the transport status together with the returned
 * record as an Answer. The info, read, write and keyAt helpers fix the command and fill only the
 * fields it uses. number chains info and then read, so the read asks for exactly the size the key
 * reports.
 */
#pragma once
// A minimal SMC caller over the I/O Kit stand-in, for the simulated machine's tests:
// builds the 80-byte record for one command and returns what came back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/iokit/IOKit.h"
#include "simmac/SmcRecord.h"
#include "simmac/SmcValue.h"

namespace simmac::test {

// status starts as kIOReturnError, so an Answer whose call never filled it in reads as a failure.
struct Answer {
    kern_return_t status = kIOReturnError;
    iokit::SMCRecord record{};

    // The SMC's own result byte, kept apart from the transport status; the tests treat 0 as
    // success.
    std::uint8_t result() const { return record[smc::resultOffset]; }
    std::uint32_t dataSize() const { return smc::u32(record, smc::dataSizeOffset); }
    std::string type() const { return smc::keyCodeText(smc::u32(record, smc::dataTypeOffset)); }
    std::string key() const { return smc::keyCodeText(smc::u32(record, smc::keyOffset)); }
    // Copies count bytes starting at bytesOffset; bytesOffset plus count must stay within the
    // record.
    std::vector<std::uint8_t> bytes(std::size_t count) const {
        return {record.begin() + smc::bytesOffset, record.begin() + smc::bytesOffset + count};
    }
};

class SmcClient {
public:
    // When no AppleSMC service matches, the failed expectation is recorded but construction goes
    // on with connection_ still 0, so later calls go out on that handle.
    SmcClient() {
        const io_service_t service = IOServiceGetMatchingService(kIOMainPortDefault, "AppleSMC");
        EXPECT_NE(service, 0u) << "no AppleSMC service";
        if (service == 0) return;
        EXPECT_EQ(IOServiceOpen(service, mach_task_self(), 0, &connection_), kIOReturnSuccess);
        IOObjectRelease(service);
    }
    // Closes only a connection that was actually opened.
    ~SmcClient() {
        if (connection_ != 0) IOServiceClose(connection_);
    }
    SmcClient(const SmcClient&) = delete;
    SmcClient& operator=(const SmcClient&) = delete;

    // dataSize is sent as given and is not taken from bytes, so a read can ask for a size while
    // sending no payload; payload bytes beyond bytesSize are dropped.
    Answer call(std::uint8_t command, std::string_view key, std::uint32_t dataSize = 0,
                const std::vector<std::uint8_t>& bytes = {}, std::uint32_t index = 0) const {
        iokit::SMCRecord input{};
        smc::setU32(input, smc::keyOffset, smc::keyCode(key));
        smc::setU32(input, smc::dataSizeOffset, dataSize);
        input[smc::commandOffset] = command;
        smc::setU32(input, smc::indexOffset, index);
        std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), smc::bytesSize),
                    input.begin() + smc::bytesOffset);
        Answer answer;
        // outputSize starts at the whole record; the service refuses a smaller output buffer.
        std::size_t outputSize = answer.record.size();
        answer.status =
            IOConnectCallStructMethod(connection_, 2, input.data(), input.size(), answer.record.data(), &outputSize);
        return answer;
    }

    Answer info(std::string_view key) const { return call(smc::keyInfo, key); }
    Answer read(std::string_view key, std::uint32_t size) const { return call(smc::readKey, key, size); }
    Answer write(std::string_view key, const std::vector<std::uint8_t>& bytes) const {
        return call(smc::writeKey, key, static_cast<std::uint32_t>(bytes.size()), bytes);
    }
    // The key stays empty, so only the index selects which key answers.
    Answer keyAt(std::uint32_t index) const { return call(smc::keyAtIndex, "", 0, {}, index); }

    // The key's value decoded by its type, reading its size first; NaN when anything fails.
    double number(std::string_view key) const {
        const Answer about = info(key);
        if (about.status != kIOReturnSuccess || about.result() != 0) return NAN;
        const Answer value = read(key, about.dataSize());
        if (value.status != kIOReturnSuccess || value.result() != 0) return NAN;
        return decodeNumber(about.type(), value.bytes(about.dataSize())).value_or(NAN);
    }

    io_connect_t connection() const { return connection_; }

private:
    io_connect_t connection_ = 0;
};

// value must not be NaN, because encodeNumber then gives none and the dereference has nothing to
// read.
inline std::vector<std::uint8_t> floatBytes(float value) { return *encodeNumber("flt ", value); }

}  // namespace simmac::test
