#pragma once
// The helper's write channel to the SMC: a connection of its own, used only for
// writes. Reads go through the controller's SMC object.

#include <cstdint>
#include <string_view>

namespace vek {

class SMCWriter {
public:
    // Opens the connection; raises SMCError with the open call's status.
    SMCWriter();
    ~SMCWriter();
    SMCWriter(const SMCWriter&) = delete;
    SMCWriter& operator=(const SMCWriter&) = delete;

    // One byte into the key; raises SMCError, also when the key is not one byte long.
    void writeUInt8(std::string_view key, std::uint8_t value);
    // A single-precision float, little-endian, into a four-byte key; raises SMCError.
    void writeFloat(std::string_view key, float value);

private:
    void write(std::string_view key, const std::uint8_t* bytes, std::uint32_t length);

    std::uint32_t connection_ = 0;
};

}  // namespace vek
