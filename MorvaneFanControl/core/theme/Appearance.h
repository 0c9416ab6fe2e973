#pragma once
// The appearance a colour is drawn in: aqua (light) or dark aqua.

#include <cstdint>

namespace morvane {

enum class Appearance : std::uint8_t { light, dark };

}  // namespace morvane
