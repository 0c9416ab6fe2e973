/*
 * Finds the hottest current temperature among the sensors whose group drives the fans. SMC keys
 * are chosen once, in the constructor, while HID sensors are read again on every call. A reading
 * counts only when it is finite and at least its rule's lower bound. There is no upper bound, and
 * the largest passing value wins.
 */
#include "vek_helper/FuseThermometer.h"

#include <cmath>
#include <string_view>

#include "Quellis/sensors/HIDThermal.h"
#include "Quellis/sensors/SensorReader.h"

namespace vek {

namespace {

// With hottest at 70 and lower 10, a reading of 85 raises it to 85, while 5 or NaN leaves it at
// 70.
void raise(std::optional<double>& hottest, double celsius, double lower) {
    if (!std::isfinite(celsius) || celsius < lower) return;
    if (!hottest || celsius > *hottest) hottest = celsius;
}

bool drives(std::string_view name) {
    const SensorReader::HIDRule* rule = SensorReader::hidRuleFor(name);
    return rule && rule->group.isDriving();
}

}  // namespace

FuseThermometer::HIDSource FuseThermometer::defaultHID() {
    // Only the driving sensors are read: each one is a round trip to the HID service.
    return [](std::int32_t max) { return HIDThermal::readAccepted(max, drives); };
}

FuseThermometer::FuseThermometer(std::shared_ptr<const SMC> smc, HIDSource hid)
    : smc_(std::move(smc)), hid_(std::move(hid)) {
    // The same keys as the sensor reader keeps for cpu and gpu.
    std::vector<FourCC> all;
    try {
        all = smc_->allKeys();
    } catch (const SMCError&) {
        // When the key list cannot be read, no SMC key is kept, and only HID sensors count.
        return;
    }
    for (const FourCC key : all) {
        const std::string text = key.description();
        const SensorReader::Rule* rule = SensorReader::smcRuleFor(text);
        if (!rule || !rule->group.isDriving()) continue;
        try {
            const SMCKeyInfo info = smc_->info(key);
            // Only keys with a temperature type are kept, each with its rule's lower bound; a key
            // whose info read fails is skipped.
            if (SensorReader::isTemperatureType(info.type.description()))
                keys_.push_back(Key{info, rule->window.lower});
        } catch (const SMCError&) {
        }
    }
}

std::optional<double> FuseThermometer::hottest() {
    std::optional<double> hottest;
    for (const Key& key : keys_) {
        try {
            // A failed read, or a value with no number, skips that key for this call only.
            if (const auto celsius = smc_->read(key.info).number()) raise(hottest, *celsius, key.lower);
        } catch (const SMCError&) {
        }
    }
    for (const HIDSensor& sensor : hid_(SensorReader::hidSlots)) {
        const SensorReader::HIDRule* rule = SensorReader::hidRuleFor(sensor.name);
        // The same driving rule is checked again, so any other sensor the source returns is not
        // counted.
        if (rule && rule->group.isDriving()) raise(hottest, sensor.celsius, rule->window.lower);
    }
    // None when no key or sensor passed.
    return hottest;
}

}  // namespace vek
