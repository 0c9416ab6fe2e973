#pragma once
// Turns a key's raw bytes into a value by the key's type code. Pure; never fails:
// an unknown type, or fewer bytes than the type needs, gives raw.

#include <cstdint>
#include <span>
#include <string_view>

#include "Quellis/smc/SMCValue.h"

namespace SMCDecoder {

SMCValue decode(std::string_view type, std::span<const std::uint8_t> bytes);

}  // namespace SMCDecoder
