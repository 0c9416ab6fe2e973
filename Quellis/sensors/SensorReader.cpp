/*
 * Discovers the SMC's temperature keys once, classifies each by the first rule whose prefix begins
 * its text, and numbers them within their group. Each read() then fetches all of those keys in one
 * batched SMC read, keeps only the plausible values, and appends the HID sensors. The HID list
 * comes from a cache while it is younger than hidMaxAge_. The rule arrays are scanned in order, so
 * their order decides which rule a name falls under.
 */
#include "Quellis/sensors/SensorReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <unordered_map>

#include "Quellis/sensors/HIDThermal.h"

// Prefixes are tested with starts_with, so "Tp" takes "Tp01" and "TB0" takes "TB0T"; each window
// is the °C range kept for that group.
const std::array<SensorReader::Rule, 6> SensorReader::smcRules{{
    {{"Tp", "Te"}, SensorGroup::cpu, {20, 115}},
    {{"Tg"}, SensorGroup::gpu, {20, 115}},
    {{"TH0"}, SensorGroup::ssd, {10, 100}},
    {{"TB0", "TB1", "TB2"}, SensorGroup::battery, {5, 80}},
    {{"TW0"}, SensorGroup::wifi, {10, 110}},
    {{"TaL", "TaR", "TaT"}, SensorGroup::chassis, {10, 80}},
}};

const std::array<SensorReader::HIDRule, 3> SensorReader::hidRules{{
    {"PMU tdie", SensorGroup::soc, {15, 115}},
    {"NAND", SensorGroup::ssd, {10, 100}},
    {"gas gauge", SensorGroup::battery, {5, 80}},
}};

const SensorReader::Rule* SensorReader::smcRuleFor(std::string_view key) {
    for (const auto& rule : smcRules) {
        for (const auto prefix : rule.prefixes) {
            if (key.starts_with(prefix)) return &rule;
        }
    }
    return nullptr;
}

const SensorReader::HIDRule* SensorReader::hidRuleFor(std::string_view name) {
    for (const auto& rule : hidRules) {
        if (name.starts_with(rule.prefix)) return &rule;
    }
    return nullptr;
}

namespace {

bool plausible(const SensorReader::Window& window, double celsius) {
    return std::isfinite(celsius) && window.contains(celsius);
}

// The numerals of a name, joined and read as a decimal number ("PMU tdie10" -> 10).
std::optional<std::int64_t> numberIn(std::string_view name) {
    std::string digits;
    for (const char c : name) {
        if (c >= '0' && c <= '9') digits += c;
    }
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

}  // namespace

SensorReader::Sources SensorReader::Sources::live(const Clock& clock) {
    // A sensor no rule takes is dropped from every snapshot, so it is not even read.
    const auto classified = [](std::string_view name) { return hidRuleFor(name) != nullptr; };
    return Sources{[classified](std::int32_t max) { return HIDThermal::readAccepted(max, classified); }, &clock};
}

SensorReader::SensorReader(std::shared_ptr<const SMC> smc) : SensorReader(std::move(smc), Sources::live()) {}

SensorReader::SensorReader(std::shared_ptr<const SMC> smc, Sources sources)
    : smc_(std::move(smc)), sources_(std::move(sources)) {
    discover();
}

void SensorReader::discover() {
    std::vector<FourCC> all;
    try {
        all = smc_->allKeys();
    } catch (const SMCError&) {
        // With no key list there are no SMC keys, and read() gives only HID readings.
        return;
    }
    for (const auto key : all) {
        auto text = key.description();
        // Every prefix in smcRules begins with 'T', so any other key is skipped before the rule
        // scan.
        if (!text.starts_with('T')) continue;
        const Rule* rule = smcRuleFor(text);
        if (!rule) continue;
        SMCKeyInfo info;
        try {
            info = smc_->info(key);
        } catch (const SMCError&) {
            continue;
        }
        const auto type = info.type.description();
        // Only keys of type flt or ioft are kept; a key whose information cannot be read is
        // skipped rather than ending discovery.
        if (!isTemperatureType(type)) continue;
        keys_.push_back(Key{info, rule, std::move(text)});
    }

    // Numbers count the keys of a group in text order, so they stay the same
    // whatever order the SMC lists its keys in.
    std::map<std::string, std::int64_t> numbers;
    for (const auto group : SensorGroup::allCases) {
        std::vector<std::string> ids;
        for (const auto& key : keys_) {
            if (key.rule->group == group) ids.push_back(key.id);
        }
        std::sort(ids.begin(), ids.end());
        // Numbers start at 1 within each group: battery keys "TB2T" and "TB0T" become 2 and 1,
        // whichever the SMC lists first.
        for (std::size_t i = 0; i < ids.size(); ++i) numbers[ids[i]] = static_cast<std::int64_t>(i) + 1;
    }
    for (auto& key : keys_) {
        key.number = numbers[key.id];
        // infos_ must stay parallel to keys_, because appendSMCReadings matches the batch's i-th
        // value to keys_[i].
        infos_.push_back(key.info);
    }
}

void SensorReader::appendSMCReadings(std::vector<SensorReading>& readings) const {
    const auto values = smc_->read(infos_);
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const auto& key = keys_[i];
        const auto celsius = values[i] ? values[i]->number() : std::nullopt;
        // A failed read, a non-number value or a value outside the rule's window drops that key
        // from this snapshot only.
        if (!celsius || !plausible(key.rule->window, *celsius)) continue;
        readings.push_back(SensorReading{key.id, key.rule->group, *celsius, SensorReading::Source::smc, key.number});
    }
}

const std::vector<HIDSensor>& SensorReader::hidSensors() {
    const auto now = sources_.clock->monotonic();
    // A max age of 0 or less, or no earlier read, always reads afresh; with a 2 s max age and a
    // list read 1.5 s ago, the cached list is returned.
    if (lastHIDDate_ && hidMaxAge_ > 0) {
        const std::chrono::duration<double> age = now - *lastHIDDate_;
        if (age.count() < hidMaxAge_) return lastHID_;
    }
    lastHID_ = sources_.hid(hidSlots);
    lastHIDDate_ = now;
    return lastHID_;
}

ThermalSnapshot SensorReader::read() {
    ThermalSnapshot snapshot;
    snapshot.readings.reserve(keys_.size() + 8);
    appendSMCReadings(snapshot.readings);

    std::unordered_map<std::string, std::int64_t> seen;
    for (const auto& sensor : hidSensors()) {
        const HIDRule* hidClass = hidRuleFor(sensor.name);
        if (!hidClass || !plausible(hidClass->window, sensor.celsius)) continue;
        // Only sensors that passed the window are counted, so the second plausible "NAND" becomes
        // "NAND #2" and the first keeps the bare name.
        const auto earlier = seen[sensor.name]++;
        auto id = earlier == 0 ? sensor.name : sensor.name + " #" + std::to_string(earlier + 1);
        snapshot.readings.push_back(SensorReading{std::move(id), hidClass->group, sensor.celsius,
                                                  SensorReading::Source::hid, numberIn(sensor.name)});
    }
    snapshot.date = sources_.clock->now();
    return snapshot;
}
