#pragma once
// One key as read: its information and the value's raw bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "Quellis/smc/FourCC.h"
#include "Quellis/smc/SMCValue.h"

struct SMCReading {
    FourCC key;
    FourCC type;
    std::int64_t size = 0;
    std::uint8_t attributes = 0;
    std::vector<std::uint8_t> bytes;  // the value's size bytes

    // The bytes decoded by the type.
    SMCValue value() const;
    // Every byte as two uppercase hexadecimal digits, joined by blanks.
    std::string hex() const;

    bool operator==(const SMCReading&) const = default;
};
