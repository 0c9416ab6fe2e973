#pragma once
// Key codes and value bytes of the simulated SMC: turning the machine's
// numbers into the bytes of a key's type and back.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace simmac {

namespace smc {

// A key's or a type's four-character code as the SMC service carries it: a
// plain number, first character in the most significant byte.
using KeyCode = std::uint32_t;

// The first four bytes of text, padded with blanks.
KeyCode keyCode(std::string_view text);
// The four characters; bytes outside 32...126 read as "?".
std::string keyCodeText(KeyCode code);
// True when text is exactly four printable ASCII characters.
bool isKeyCodeText(std::string_view text);

}  // namespace smc

// The byte count of a numeric type ("flt ", "ioft", "ui8 "..."ui64", "si8 "..."si64",
// "flag", fixed point such as "sp78" and "fpe2"); none for any other type.
std::optional<std::size_t> numericSize(std::string_view type);

// The bytes of value in a numeric type: little-endian float for "flt ",
// little-endian 16.16 fixed point in 64 bits for "ioft", big-endian for the
// integer and fixed-point types (rounded to the nearest step and clamped to
// the type's range). None for a type that is not numeric or a value that is not finite.
std::optional<std::vector<std::uint8_t>> encodeNumber(std::string_view type, double value);
// The number that bytes of a numeric type hold; none when too short or not numeric.
std::optional<double> decodeNumber(std::string_view type, std::span<const std::uint8_t> bytes);

// A value as a person reads it: a number, a Boolean, a quoted text ("ch8*",
// "{fds"), or the bytes in hexadecimal.
std::string describeValue(std::string_view type, std::span<const std::uint8_t> bytes);
// Bytes as uppercase hexadecimal pairs joined by blanks.
std::string hexBytes(std::span<const std::uint8_t> bytes);

}  // namespace simmac
