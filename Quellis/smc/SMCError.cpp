/*
 * Builds SMCError's message and queries from its status code: codes 0x10000 through 0x100FF carry
 * an SMC result byte in their low eight bits, and any other code is shown whole as an I/O Kit
 * code.
 */
#include "Quellis/smc/SMCError.h"

#include <cstdio>

namespace {

constexpr bool isSMCResult(std::int32_t code) { return code >= 0x10000 && code <= 0x100FF; }

std::string hex(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

}  // namespace

SMCError::SMCError(std::int32_t code) : std::runtime_error(describe(code)), code_(code) {}

std::optional<std::uint8_t> SMCError::smcResult() const {
    if (!isSMCResult(code_)) return std::nullopt;
    return static_cast<std::uint8_t>(code_ & 0xFF);
}

bool SMCError::isKeyNotFound() const { return code_ == 0x10084; }

std::string SMCError::describe(std::int32_t code) {
    // For example, 0x10084 gives "SMC 0x84". 0xE00002F0 is negative as an int32, so it falls
    // outside the range and prints from its unsigned bits as "IOKit 0xE00002F0".
    if (isSMCResult(code)) return "SMC 0x" + hex(static_cast<std::uint32_t>(code & 0xFF));
    return "IOKit 0x" + hex(static_cast<std::uint32_t>(code));
}
