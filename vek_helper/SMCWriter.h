#pragma once
// The helper's write channel to the SMC: a connection of its own, used only for
// writes. Reads go through the controller's SMC object. Each key's size is
// asked once, on its first write, so that every later write is one SMC call.

#include <cstdint>
#include <string_view>
#include <unordered_map>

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
    // Key code -> size, for the keys whose information the SMC gave.
    std::unordered_map<std::uint32_t, std::uint32_t> sizes_;
};

}  // namespace vek
