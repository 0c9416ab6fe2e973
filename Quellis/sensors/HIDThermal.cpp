/*
 * Reads HID temperature services through the C layer into HIDSensor values, optionally filtered by
 * a name predicate that is handed to the layer as a C callback, with the predicate as its context.
 */
#include "Quellis/sensors/HIDThermal.h"

#include <cstring>

#include "Quellis/smc/Utf8.h"
#include "csmc/csmc.h"

namespace {

using Accept = std::function<bool(std::string_view name)>;

// C callback trampoline: context is the Accept that readSlots passed in, and its answer goes back
// as 1 or 0.
int accepts(const char* name, const void* context) { return (*static_cast<const Accept*>(context))(name) ? 1 : 0; }

std::vector<HIDSensor> readSlots(std::int32_t max, const Accept* accept) {
    if (max <= 0) return {};
    const auto slots = static_cast<std::size_t>(max);
    std::vector<char> names(slots * CSMC_HID_NAME_SIZE, '\0');
    std::vector<double> values(slots, 0.0);
    const auto filled = accept ? csmc_hid_temperatures_of(accepts, accept, names.data(), values.data(), max)
                               : csmc_hid_temperatures(names.data(), values.data(), max);
    // A zero or negative count from the layer gives no sensors.
    if (filled <= 0) return {};

    std::vector<HIDSensor> sensors;
    sensors.reserve(static_cast<std::size_t>(filled));
    for (std::int32_t i = 0; i < filled; ++i) {
        // Each name sits in a fixed slot of CSMC_HID_NAME_SIZE bytes; strnlen keeps its length
        // within that slot even when no NUL ends it.
        const char* slot = names.data() + static_cast<std::size_t>(i) * CSMC_HID_NAME_SIZE;
        sensors.push_back(
            HIDSensor{Utf8::repaired({slot, strnlen(slot, CSMC_HID_NAME_SIZE)}), values[static_cast<std::size_t>(i)]});
    }
    return sensors;
}

}  // namespace

std::vector<HIDSensor> HIDThermal::read(std::int32_t max) { return readSlots(max, nullptr); }

std::vector<HIDSensor> HIDThermal::readAccepted(std::int32_t max, const Accept& accept) {
    return readSlots(max, &accept);
}
