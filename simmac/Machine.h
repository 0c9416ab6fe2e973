#pragma once
// One simulated Mac: its SMC keys and service, HID temperature services, fans
// under the machine's own thermal management, temperatures driven by load and
// airflow, power source, sleep state and running applications.
//
// Time is the caller's: nothing moves until advance(seconds). The physics is
// deterministic and runs in steps of at most a quarter second:
// - a sensor settles toward idle + load share × (full − idle) − airflow × cooling
//   (never below ambient), closing 1 − e^(−dt/thermalSeconds) of the gap per step;
//   a pinned sensor holds its value;
// - airflow is the mean over the fans of actual / maximum (0 without fans);
// - the thermal manager sets each automatic fan's target from the hottest
//   temperature: minimum below quietBelow, maximum above fullAbove, linear between;
// - a fan in manual mode ("F<n>Md" not 0) aims at its written target clamped to
//   0...maximum; every fan's actual speed closes 1 − e^(−dt/fanSeconds) of the gap.
// While the machine sleeps its load counts as 0.
//
// Not thread-safe: one caller at a time (the daemon's loop, or InProcessMachine's lock).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/iokit/IOKit.h"
#include "platform/json/Json.h"
#include "simmac/MachineTable.h"
#include "simmac/SmcValue.h"

namespace simmac {

// One SMC command as the service received it.
struct SmcCommand {
    std::uint8_t command = 0;
    smc::KeyCode key = 0;
    std::uint32_t dataSize = 0;

    bool operator==(const SmcCommand&) const = default;
};

struct RunningApplication {
    std::string bundleId;
    std::string name;
    std::int64_t pid = 0;

    bool operator==(const RunningApplication&) const = default;
};

// A key's description and value as the SMC holds it now.
struct KeyValue {
    smc::KeyCode key = 0;
    std::string type;
    std::uint8_t attributes = 0;
    bool writable = false;
    std::vector<std::uint8_t> bytes;
};

class Machine {
public:
    explicit Machine(MachineTable table);

    const MachineTable& table() const { return table_; }
    // Simulated seconds since the machine was made.
    double clock() const { return clock_; }
    void advance(double seconds);

    // Answers one call of the SMC user client's structure method (see SmcRecord.h).
    kern_return_t smcCall(const iokit::SMCRecord& input, iokit::SMCRecord& output, bool callerIsRoot);
    // Every command received while recording is on, oldest first.
    void setRecording(bool on) { recording_ = on; }
    const std::vector<SmcCommand>& commands() const { return commands_; }
    void clearCommands() { commands_.clear(); }

    // Keys in index order (ascending by code).
    std::size_t keyCount() const { return keys_.size(); }
    std::optional<KeyValue> key(smc::KeyCode key) const;

    // HID temperature services, by stable handle.
    std::vector<iokit::HIDService> hidServices() const;
    std::optional<std::string> hidProduct(iokit::HIDService service) const;
    std::optional<double> hidTemperature(iokit::HIDService service) const;

    // Load in percent, clamped to 0...100.
    double load() const { return load_; }
    void setLoad(double percent);
    // By sensor id: the SMC key, or the HID product name (the second of one name
    // gets " #2", as readers number them). Pin holds a value; none lets it move again.
    bool pin(const std::string& sensorId, std::optional<double> celsius);
    std::optional<double> temperature(const std::string& sensorId) const;
    double hottest() const;

    std::size_t fanCount() const { return fans_.size(); }
    // The machine takes the fan back: its mode goes to automatic. False for no such fan.
    bool takeBack(std::size_t fan);

    // Answer every command naming key with this result byte (none: answer normally again).
    void injectFailure(smc::KeyCode key, std::optional<std::uint8_t> result);

    bool hasBattery() const { return table_.hasBattery; }
    bool onBattery() const { return onBattery_; }
    // False when the machine has no battery to run on.
    bool setOnBattery(bool onBattery);

    bool sleeping() const { return sleeping_; }
    void setSleeping(bool sleeping) { sleeping_ = sleeping; }

    const std::vector<RunningApplication>& running() const { return running_; }
    // A new instance (with a fresh process id) of the application.
    RunningApplication launch(const std::string& bundleId, const std::string& name);
    // Ends every instance of the bundle; gives those that ended.
    std::vector<RunningApplication> quit(const std::string& bundleId);

    // Fans, temperatures, power, sleep and applications, for `simmac ctl state`.
    Json state() const;

private:
    struct Fan {
        FanSpec spec;
        double actual = 0;
        double target = 0;
        std::uint8_t mode = 0;
    };
    struct Sensor {
        TemperatureSpec spec;
        std::string id;
        double celsius = 0;
        std::optional<double> pinned;
        double value() const { return pinned.value_or(celsius); }
    };
    // Where a key's value comes from.
    enum class Source : std::uint8_t {
        stored,
        keyCount,
        fanCount,
        fanActual,
        fanMinimum,
        fanMaximum,
        fanTarget,
        fanMode,
        sensor
    };
    struct Key {
        smc::KeyCode code = 0;
        std::string type;
        std::size_t size = 0;
        std::uint8_t attributes = 0;
        bool writable = false;
        Source source = Source::stored;
        std::size_t index = 0;            // fan or sensor
        std::vector<std::uint8_t> bytes;  // stored keys
    };

    void step(double dt);
    Key* findKey(smc::KeyCode code);
    const Key* findKey(smc::KeyCode code) const;
    std::vector<std::uint8_t> valueOf(const Key& key) const;
    std::uint8_t write(Key& key, const std::uint8_t* bytes);
    double airflow() const;
    double automaticTarget(const Fan& fan) const;

    MachineTable table_;
    double clock_ = 0;
    double load_ = 0;
    bool onBattery_ = false;
    bool sleeping_ = false;
    std::vector<Fan> fans_;
    std::vector<Sensor> sensors_;
    std::vector<std::size_t> hidSensors_;  // sensor index of each HID service, in service order
    std::vector<Key> keys_;                // ascending by code
    std::map<smc::KeyCode, std::uint8_t> failures_;
    std::vector<RunningApplication> running_;
    std::int64_t nextPid_ = 400;
    bool recording_ = false;
    std::vector<SmcCommand> commands_;
};

}  // namespace simmac
