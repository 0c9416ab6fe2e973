#pragma once
// Reads the machine's temperatures: the SMC temperature keys, found once at
// creation by a fixed table of key prefixes, and the HID temperature sensors.
// Values outside their group's window are glitches and left out. Not locked:
// used from one queue.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Quellis/readings/ThermalSnapshot.h"
#include "Quellis/sensors/HIDSensor.h"
#include "Quellis/smc/SMC.h"
#include "Quellis/support/Clock.h"

class SensorReader {
public:
    // A closed range of plausible temperatures, °C.
    struct Window {
        double lower = 0;
        double upper = 0;
        bool contains(double celsius) const { return lower <= celsius && celsius <= upper; }
    };
    struct Rule {
        std::vector<std::string_view> prefixes;
        SensorGroup group;
        Window window;
    };
    // Which SMC keys are temperatures, first matching prefix first. No rule
    // names soc: those temperatures come only from HID.
    static const std::array<Rule, 6> smcRules;
    // The rule whose prefix begins the key's text first; none for a key that is no temperature.
    static const Rule* smcRuleFor(std::string_view key);
    // Whether an SMC key of this type (its four-character text) holds a temperature.
    static bool isTemperatureType(std::string_view type) { return type == "flt " || type == "ioft"; }

    // HID sensors by the beginning of their name (case matters); others are dropped.
    struct HIDRule {
        std::string_view prefix;
        SensorGroup group;
        Window window;
    };
    static const std::array<HIDRule, 3> hidRules;
    // The rule of a HID sensor's name; none for a sensor that is dropped.
    static const HIDRule* hidRuleFor(std::string_view name);
    // How many HID sensors one read asks for.
    static constexpr std::int32_t hidSlots = 256;

    // Where the reader takes HID sensors and time from: a snapshot's date from
    // the wall clock, the age of the HID list from the monotonic one.
    struct Sources {
        std::function<std::vector<HIDSensor>(std::int32_t max)> hid;
        const Clock* clock = &Clock::system();
        // The HID event system (only the sensors the rules take) and the given clock.
        static Sources live(const Clock& clock = Clock::system());
    };

    // Discovers the temperature keys. Never fails: an SMC whose keys cannot be
    // listed gives only HID readings.
    explicit SensorReader(std::shared_ptr<const SMC> smc);
    SensorReader(std::shared_ptr<const SMC> smc, Sources sources);

    std::int64_t discoveredKeys() const { return static_cast<std::int64_t>(keys_.size()); }
    // How long a HID sensor list is reused, in seconds; 0 reads it afresh every time.
    double hidMaxAge() const { return hidMaxAge_; }
    void setHidMaxAge(double seconds) { hidMaxAge_ = seconds; }

    // SMC readings in key index order, then HID readings, dated now. Never fails.
    ThermalSnapshot read();

private:
    struct Key {
        SMCKeyInfo info;
        const Rule* rule;
        std::string id;  // the key's text
        std::int64_t number = 0;
    };

    void discover();
    void appendSMCReadings(std::vector<SensorReading>& readings) const;
    const std::vector<HIDSensor>& hidSensors();

    std::shared_ptr<const SMC> smc_;
    Sources sources_;
    std::vector<Key> keys_;
    std::vector<SMCKeyInfo> infos_;  // the keys' information, in keys_ order, for one batch of reads
    double hidMaxAge_ = 0;
    std::vector<HIDSensor> lastHID_;
    std::optional<Monotonic> lastHIDDate_;
};
