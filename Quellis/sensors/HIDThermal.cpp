#include "Quellis/sensors/HIDThermal.h"

#include <cstring>

#include "Quellis/smc/Utf8.h"
#include "csmc/csmc.h"

std::vector<HIDSensor> HIDThermal::read(std::int32_t max) {
    if (max <= 0) return {};
    const auto slots = static_cast<std::size_t>(max);
    std::vector<char> names(slots * CSMC_HID_NAME_SIZE, '\0');
    std::vector<double> values(slots, 0.0);
    const auto filled = csmc_hid_temperatures(names.data(), values.data(), max);
    if (filled <= 0) return {};

    std::vector<HIDSensor> sensors;
    sensors.reserve(static_cast<std::size_t>(filled));
    for (std::int32_t i = 0; i < filled; ++i) {
        const char* slot = names.data() + static_cast<std::size_t>(i) * CSMC_HID_NAME_SIZE;
        sensors.push_back(
            HIDSensor{Utf8::repaired({slot, strnlen(slot, CSMC_HID_NAME_SIZE)}), values[static_cast<std::size_t>(i)]});
    }
    return sensors;
}
