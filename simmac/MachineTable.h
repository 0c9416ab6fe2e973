#pragma once
// The description of one simulated machine, as a machine table (JSON) holds it:
// identity, fans, temperature sensors (SMC keys and HID services) with how
// they heat and cool, other SMC keys, power and installed applications.
//
// Table shape (every key but "model", "processor", "osVersion" and the
// sensors' "key"/"hid" has a default):
// {
//   "model": "Mac14,6", "processor": "Apple M2 Max", "osVersion": "14.5",
//   "ambient": 24, "load": 10, "thermalSeconds": 20, "fanSeconds": 1.5,
//   "thermalManager": {"quietBelow": 55, "fullAbove": 95},
//   "testKey": true,                                   // the machine has "Ftst"
//   "fans": [{"minimum": 1200, "maximum": 5779}],
//   "power": {"battery": true, "source": "mains"},    // source "battery" or "mains"
//   "temperatures": [
//     {"key": "Tp01", "type": "flt ", "idle": 41, "full": 88, "cooling": 16},
//     {"hid": "PMU tdie1", "idle": 43, "full": 92, "cooling": 18,
//      "hasProduct": true, "hasEvent": true}
//   ],
//   "keys": [{"key": "RPLT", "type": "ch8*", "size": 8, "text": "J416c"},
//            {"key": "B0AC", "type": "si16", "value": -1200, "writable": false, "attributes": 128},
//            {"key": "F0ID", "type": "{fds", "bytes": "00 00 00 00 4C 65 66 74"}],
//   "applications": [{"bundleId": "com.example.mail", "name": "Mail", "running": true}]
// }
// A temperature at full load and still air settles at "full", at no load at
// "idle"; the fans' airflow at full speed takes "cooling" off either. Temperatures
// ("ambient", the thermal manager's, "idle", "full", "cooling") lie in -273.15...1000 °C.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Json.h"

namespace simmac {

// A machine table could not be read or does not describe a machine.
struct TableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct FanSpec {
    double minimum = 0;
    double maximum = 0;
};

struct TemperatureSpec {
    std::string key;   // an SMC key ("Tp01"), or empty for a HID service
    std::string type;  // the SMC key's type, a numeric one
    std::string hid;   // the HID service's product name
    bool hasProduct = true;
    bool hasEvent = true;
    double idle = 35;
    double full = 80;
    double cooling = 10;

    bool isHID() const { return key.empty(); }
};

struct KeySpec {
    std::string key;
    std::string type;
    std::vector<std::uint8_t> bytes;  // the value; its length is the key's size
    std::uint8_t attributes = 0;
    bool writable = false;
};

struct ApplicationSpec {
    std::string bundleId;
    std::string name;
    bool running = false;
};

struct MachineTable {
    std::string name;
    std::string model;
    std::string processor;
    std::string osVersion;
    double ambient = 24;
    double load = 10;
    double thermalSeconds = 20;
    double fanSeconds = 1.5;
    double quietBelow = 55;
    double fullAbove = 95;
    bool testKey = false;
    std::vector<FanSpec> fans;
    bool hasBattery = false;
    bool onBattery = false;
    std::vector<TemperatureSpec> temperatures;
    std::vector<KeySpec> keys;
    std::vector<ApplicationSpec> applications;

    // The table from its JSON; DecodeError or TableError says what is wrong.
    static MachineTable fromJson(const Json& json, std::string name);
    // A table file; TableError names the file and the fault.
    static MachineTable fromFile(const std::filesystem::path& path);
    // A shipped table by name ("two-fan-laptop"), or a file when the argument
    // holds a "/" or ends in ".json".
    static MachineTable named(std::string_view nameOrFile);
    // The folder of the shipped tables: $SIMMAC_MACHINES, else the source tree's.
    static std::filesystem::path folder();
};

// An application name that can be a bundle folder "<name>.app": not empty, at
// most 255 bytes, no "/", no control characters, not "." or "..".
bool isSafeApplicationName(std::string_view name);
// A bundle identifier: 1...255 characters of letters, digits, ".", "-" and "_".
bool isValidBundleId(std::string_view bundleId);

}  // namespace simmac
