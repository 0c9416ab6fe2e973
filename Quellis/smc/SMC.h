#pragma once
// One open connection to the SMC, owned for the object's whole life and closed
// once when it is destroyed. Move-only. Not locked: its owner calls it from one
// queue at a time. Every failing call raises SMCError.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Quellis/smc/FourCC.h"
#include "Quellis/smc/SMCError.h"
#include "Quellis/smc/SMCKeyInfo.h"
#include "Quellis/smc/SMCReading.h"
#include "Quellis/smc/SMCValue.h"

class SMC {
public:
    // Opens the connection; raises SMCError (0xE00002F0 when the machine has no SMC).
    SMC();
    ~SMC();
    SMC(SMC&& other) noexcept;
    SMC& operator=(SMC&& other) noexcept;
    SMC(const SMC&) = delete;
    SMC& operator=(const SMC&) = delete;

    std::uint32_t connection() const { return connection_; }

    SMCKeyInfo info(FourCC key) const;
    // Key info, then the value's bytes.
    SMCReading read(FourCC key) const;
    SMCReading read(std::string_view key) const { return read(FourCC(key)); }
    // The decoded value of a key whose information is known: one read, no key info.
    SMCValue read(const SMCKeyInfo& info) const;
    // The decoded values of several such keys, one entry per key in their
    // order, none where that key's read fails. The reads are the same one
    // read per key, handed to the SMC layer at once; never raises.
    std::vector<std::optional<SMCValue>> read(std::span<const SMCKeyInfo> infos) const;
    // Whether the key exists; never raises.
    bool has(std::string_view key) const;
    // The value of "#KEY" as a count; 0 when it is not a number.
    std::int64_t keyCount() const;
    FourCC key(std::uint32_t index) const;
    // Every key, in index order; the first failing index raises.
    std::vector<FourCC> allKeys() const;

private:
    void close() noexcept;

    std::uint32_t connection_ = 0;
    bool open_ = false;
};
