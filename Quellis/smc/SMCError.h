#pragma once
// The failure of an SMC or I/O Kit call, carrying the csmc status code:
// 0x10000 plus the SMC's result byte for a refusal by the SMC (0x10084 = key
// not found, 0x100FF value too large, 0x100FE wrong write length), any other
// code an I/O Kit return code (0xE00002F0 = no SMC service).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

class SMCError : public std::runtime_error {
public:
    explicit SMCError(std::int32_t code);

    std::int32_t code() const { return code_; }
    // The SMC's result byte, when the code is one.
    std::optional<std::uint8_t> smcResult() const;
    bool isKeyNotFound() const;
    // "SMC 0x84" or "IOKit 0xE00002F0"; how every SMC failure is shown and logged.
    std::string description() const { return what(); }

    static std::string describe(std::int32_t code);

private:
    std::int32_t code_;
};
