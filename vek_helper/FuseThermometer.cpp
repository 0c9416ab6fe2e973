#include "vek_helper/FuseThermometer.h"

#include <cmath>
#include <string_view>

#include "Quellis/sensors/HIDThermal.h"
#include "Quellis/sensors/SensorReader.h"

namespace {

// The HID sensors of the soc group and the lower end of their window.
constexpr std::string_view socPrefix = "PMU tdie";
constexpr double socLower = 15;
constexpr std::int32_t hidSlots = 256;

const SensorReader::Rule* ruleFor(std::string_view key) {
    for (const auto& rule : SensorReader::smcRules) {
        for (const auto prefix : rule.prefixes) {
            if (key.starts_with(prefix)) return &rule;
        }
    }
    return nullptr;
}

void raise(std::optional<double>& hottest, double celsius, double lower) {
    if (!std::isfinite(celsius) || celsius < lower) return;
    if (!hottest || celsius > *hottest) hottest = celsius;
}

}  // namespace

FuseThermometer::HIDSource FuseThermometer::defaultHID() { return HIDThermal::read; }

FuseThermometer::FuseThermometer(std::shared_ptr<const SMC> smc, HIDSource hid)
    : smc_(std::move(smc)), hid_(std::move(hid)) {
    // The same keys as the sensor reader keeps for cpu and gpu.
    std::vector<FourCC> all;
    try {
        all = smc_->allKeys();
    } catch (const SMCError&) {
        return;
    }
    for (const FourCC key : all) {
        const std::string text = key.description();
        const SensorReader::Rule* rule = ruleFor(text);
        if (!rule || !rule->group.isDriving()) continue;
        try {
            const SMCKeyInfo info = smc_->info(key);
            const std::string type = info.type.description();
            if (type == "flt " || type == "ioft") keys_.push_back(Key{info, rule->window.lower});
        } catch (const SMCError&) {
        }
    }
}

std::optional<double> FuseThermometer::hottest() {
    std::optional<double> hottest;
    for (const Key& key : keys_) {
        try {
            if (const auto celsius = smc_->read(key.info).number()) raise(hottest, *celsius, key.lower);
        } catch (const SMCError&) {
        }
    }
    for (const HIDSensor& sensor : hid_(hidSlots)) {
        if (std::string_view(sensor.name).starts_with(socPrefix)) raise(hottest, sensor.celsius, socLower);
    }
    return hottest;
}
