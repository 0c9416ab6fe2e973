#pragma once
// The temperatures of the HID event system's temperature services.

#include <cstdint>
#include <vector>

#include "Quellis/sensors/HIDSensor.h"

namespace HIDThermal {

// At most max sensors, in service order; none when max is not positive.
std::vector<HIDSensor> read(std::int32_t max);

}  // namespace HIDThermal
