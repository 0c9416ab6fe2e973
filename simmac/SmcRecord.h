#pragma once
// The SMC parameter record as the machine's SMC service sees it: field offsets,
// command codes and the result bytes it answers with.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/iokit/IOKit.h"

namespace simmac::smc {

inline constexpr std::size_t keyOffset = 0;
inline constexpr std::size_t dataSizeOffset = 28;
inline constexpr std::size_t dataTypeOffset = 32;
inline constexpr std::size_t attributesOffset = 36;
inline constexpr std::size_t resultOffset = 40;
inline constexpr std::size_t commandOffset = 42;
inline constexpr std::size_t indexOffset = 44;
inline constexpr std::size_t bytesOffset = 48;
inline constexpr std::size_t bytesSize = 32;

inline constexpr std::uint8_t readKey = 5;
inline constexpr std::uint8_t writeKey = 6;
inline constexpr std::uint8_t keyAtIndex = 8;
inline constexpr std::uint8_t keyInfo = 9;

// Result bytes.
inline constexpr std::uint8_t success = 0x00;
inline constexpr std::uint8_t keyNotFound = 0x84;
inline constexpr std::uint8_t keyNotWritable = 0x86;
inline constexpr std::uint8_t keySizeMismatch = 0x87;
inline constexpr std::uint8_t badArgument = 0x89;
inline constexpr std::uint8_t indexOutOfRange = 0xB8;

inline std::uint32_t u32(const iokit::SMCRecord& record, std::size_t offset) {
    std::uint32_t value;
    std::memcpy(&value, record.data() + offset, sizeof value);  // native order, little-endian here
    return value;
}

inline void setU32(iokit::SMCRecord& record, std::size_t offset, std::uint32_t value) {
    std::memcpy(record.data() + offset, &value, sizeof value);
}

}  // namespace simmac::smc
