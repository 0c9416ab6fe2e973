#pragma once
// The temperatures of the HID event system's temperature services.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Quellis/sensors/HIDSensor.h"

namespace HIDThermal {

// At most max sensors, in service order; none when max is not positive.
std::vector<HIDSensor> read(std::int32_t max);
// Only the sensors whose name accept takes; the others are not read at all.
std::vector<HIDSensor> readAccepted(std::int32_t max, const std::function<bool(std::string_view name)>& accept);

}  // namespace HIDThermal
