/*
 * Turns a machine table, given as a JSON object, into a MachineTable, checking each field and
 * throwing TableError with a message that names where the problem lies. fromJson reads the
 * top-level settings, then fans, power, temperatures, keys and applications through the per-entry
 * parsers. Last, checkUniqueKeys rejects any key name that repeats or collides with the keys
 * Machine makes itself. named() decides between a path and a name looked up in folder(), and
 * fromFile rewraps JSON and runtime errors with the file's path in front.
 */
#include "simmac/MachineTable.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "simmac/SmcValue.h"

#ifndef SIMMAC_MACHINES_DIR
// Built-in fallback folder; folder() prefers the SIMMAC_MACHINES environment variable when it is
// set and not empty.
#define SIMMAC_MACHINES_DIR "machines"
#endif

namespace simmac {

namespace {

// Checked only after all fans are parsed, so a ninth fan fails the whole table.
constexpr std::size_t maxFans = 8;
constexpr std::size_t maxKeyBytes = 255;
constexpr std::size_t maxHIDNameBytes = 1024;

// Each validation failure below goes through here, so callers see only TableError from the
// parsers' own checks.
[[noreturn]] void invalid(const std::string& message) { throw TableError(message); }

// An absent key gives the fallback; a present one must read as a number.
double number(const Json& object, std::string_view key, double fallback) {
    const Json* value = JsonRead::optional(object, key);
    return value ? JsonRead::number(*value, key) : fallback;
}

// A temperature, or a temperature difference, a machine can have. Far larger
// ones would let the physics overflow to infinity, which no SMC type encodes.
constexpr double minCelsius = -273.15;
constexpr double maxCelsius = 1000;

// Also used for cooling, which is a temperature difference, so it gets the same bounds.
double celsius(const Json& object, std::string_view key, double fallback, const std::string& where) {
    const double value = number(object, key, fallback);
    if (value < minCelsius || value > maxCelsius) {
        invalid(where + "\"" + std::string(key) + "\" must lie in -273.15...1000 °C");
    }
    return value;
}

bool boolean(const Json& object, std::string_view key, bool fallback) {
    const Json* value = JsonRead::optional(object, key);
    return value ? JsonRead::boolean(*value, key) : fallback;
}

std::string requiredText(const Json& object, std::string_view key) {
    return JsonRead::text(JsonRead::required(object, key), key);
}

// Spaces are skipped anywhere, even inside a pair: "1 2" gives the one byte 0x12. An empty text
// gives no bytes.
std::vector<std::uint8_t> parseHex(std::string_view text, const std::string& where) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (const char c : text) {
        if (c == ' ') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            invalid(where + ": \"bytes\" holds a character that is not hexadecimal");
        digits.push_back(c);
    }
    if (digits.size() % 2 != 0) invalid(where + ": \"bytes\" has an odd number of hexadecimal digits");
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        // Both characters were checked as hexadecimal above, so stoul cannot fail here.
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

KeySpec parseKey(const Json& json) {
    JsonRead::object(json, "key");
    KeySpec key;
    key.key = requiredText(json, "key");
    if (!smc::isKeyCodeText(key.key)) invalid("key \"" + key.key + "\": a key is four printable characters");
    const std::string where = "key " + key.key;
    key.type = requiredText(json, "type");
    if (!smc::isKeyCodeText(key.type)) invalid(where + ": a type is four printable characters");
    key.writable = boolean(json, "writable", false);

    const Json* value = JsonRead::optional(json, "value");
    const Json* text = JsonRead::optional(json, "text");
    const Json* bytes = JsonRead::optional(json, "bytes");
    // Counts the fields present; zero or two or more are both refused.
    if ((value != nullptr) + (text != nullptr) + (bytes != nullptr) != 1) {
        invalid(where + ": give exactly one of \"value\", \"text\" and \"bytes\"");
    }
    if (value) {
        auto encoded = encodeNumber(key.type, JsonRead::number(*value, "value"));
        if (!encoded) invalid(where + ": \"value\" needs a numeric type, not \"" + key.type + "\"");
        key.bytes = std::move(*encoded);
    } else if (text) {
        const std::string content = JsonRead::text(*text, "text");
        // For "{fds" four zero bytes come before the text, so "abc" gives 7 bytes; for "ch8*" the
        // bytes are the text alone.
        if (key.type == "{fds")
            key.bytes.assign(4, 0);
        else if (key.type != "ch8*")
            invalid(where + ": \"text\" needs the type \"ch8*\" or \"{fds\"");
        key.bytes.insert(key.bytes.end(), content.begin(), content.end());
    } else {
        key.bytes = parseHex(JsonRead::text(*bytes, "bytes"), where);
    }
    // size only pads with zeros and never cuts: bytes "01 02" with size 4 give 01 02 00 00.
    if (const Json* size = JsonRead::optional(json, "size")) {
        const auto wanted = JsonRead::integer(*size, "size");
        if (wanted < 0 || wanted > static_cast<std::int64_t>(maxKeyBytes))
            invalid(where + ": \"size\" must lie in 0...255");
        if (static_cast<std::size_t>(wanted) < key.bytes.size()) invalid(where + ": the value is longer than \"size\"");
        key.bytes.resize(static_cast<std::size_t>(wanted), 0);
    }
    // Also catches long values when no size is given.
    if (key.bytes.size() > maxKeyBytes) invalid(where + ": a value holds at most 255 bytes");
    // Same default bits as the keys Machine makes. Explicit attributes override them and need not
    // agree with writable.
    const auto defaultAttributes = static_cast<std::int64_t>(0x80 | (key.writable ? 0x40 : 0));
    const Json* attributes = JsonRead::optional(json, "attributes");
    const std::int64_t bits = attributes ? JsonRead::integer(*attributes, "attributes") : defaultAttributes;
    if (bits < 0 || bits > 255) invalid(where + ": \"attributes\" must lie in 0...255");
    key.attributes = static_cast<std::uint8_t>(bits);
    return key;
}

// A temperature is either an SMC key with a numeric type or a HID product name; hasProduct and
// hasEvent apply only to HID ones and default to true.
TemperatureSpec parseTemperature(const Json& json) {
    JsonRead::object(json, "temperature");
    TemperatureSpec spec;
    const Json* key = JsonRead::optional(json, "key");
    const Json* hid = JsonRead::optional(json, "hid");
    if ((key != nullptr) == (hid != nullptr)) invalid("a temperature names exactly one of \"key\" and \"hid\"");
    std::string where;
    if (key) {
        spec.key = JsonRead::text(*key, "key");
        if (!smc::isKeyCodeText(spec.key))
            invalid("temperature key \"" + spec.key + "\": a key is four printable characters");
        where = "temperature " + spec.key;
        spec.type = requiredText(json, "type");
        if (!numericSize(spec.type)) invalid(where + ": \"type\" must be a numeric type, not \"" + spec.type + "\"");
    } else {
        spec.hid = JsonRead::text(*hid, "hid");
        where = "temperature \"" + spec.hid + "\"";
        if (spec.hid.size() > maxHIDNameBytes || spec.hid.find('\0') != std::string::npos) {
            invalid(where + ": a product name holds at most 1024 bytes and no zero byte");
        }
        spec.hasProduct = boolean(json, "hasProduct", true);
        spec.hasEvent = boolean(json, "hasEvent", true);
    }
    // Each default is the one TemperatureSpec already holds, and each must lie in -273.15...1000.
    spec.idle = celsius(json, "idle", spec.idle, where + ": ");
    spec.full = celsius(json, "full", spec.full, where + ": ");
    spec.cooling = celsius(json, "cooling", spec.cooling, where + ": ");
    // Negative cooling would make airflow heat the sensor.
    if (spec.cooling < 0) invalid(where + ": \"cooling\" must not be negative");
    return spec;
}

ApplicationSpec parseApplication(const Json& json) {
    JsonRead::object(json, "application");
    ApplicationSpec app;
    app.bundleId = requiredText(json, "bundleId");
    app.name = requiredText(json, "name");
    app.running = boolean(json, "running", false);
    // Both checks come after both fields are read, so a missing name is reported before a bad
    // bundle id.
    if (!isValidBundleId(app.bundleId)) invalid("application \"" + app.bundleId + "\": not a bundle identifier");
    if (!isSafeApplicationName(app.name))
        invalid("application \"" + app.name + "\": not a name a bundle folder can have");
    return app;
}

void checkUniqueKeys(const MachineTable& table) {
    // Seeded with every name Machine makes for this table. With two fans, a table key "F1Ac" is
    // refused while "F2Ac" passes.
    std::set<std::string> names{"#KEY", "FNum"};
    if (table.testKey) names.insert("Ftst");
    for (std::size_t fan = 0; fan < table.fans.size(); ++fan) {
        for (const char* suffix : {"Ac", "Mn", "Mx", "Tg", "Md"}) names.insert("F" + std::to_string(fan) + suffix);
    }
    auto claim = [&](const std::string& key) {
        if (!names.insert(key).second) invalid("key " + key + " is given twice (or is one the machine makes itself)");
    };
    for (const auto& temperature : table.temperatures) {
        // HID temperatures have no key and claim nothing.
        if (!temperature.isHID()) claim(temperature.key);
    }
    for (const auto& key : table.keys) claim(key.key);
}

}  // namespace

bool isSafeApplicationName(std::string_view name) {
    // Rejects empty, over 255 bytes, "." and "..", a slash, control characters and DEL; bytes
    // above 127 pass.
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (const char c : name) {
        if (c == '/' || static_cast<unsigned char>(c) < 32 || c == 127) return false;
    }
    return true;
}

bool isValidBundleId(std::string_view bundleId) {
    if (bundleId.empty() || bundleId.size() > 255) return false;
    for (const char c : bundleId) {
        // Only characters std::isalnum accepts, plus '.', '-' and '_'.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
    }
    return true;
}

MachineTable MachineTable::fromJson(const Json& json, std::string name) {
    JsonRead::object(json, "machine table");
    MachineTable table;
    // The name comes from the caller, not from the JSON.
    table.name = std::move(name);
    table.model = requiredText(json, "model");
    table.processor = requiredText(json, "processor");
    table.osVersion = requiredText(json, "osVersion");
    table.ambient = celsius(json, "ambient", table.ambient, "");
    table.load = number(json, "load", table.load);
    // load must lie in 0...100, and both time constants must be positive, because they divide dt
    // in the physics.
    if (table.load < 0 || table.load > 100) invalid("\"load\" must lie in 0...100");
    table.thermalSeconds = number(json, "thermalSeconds", table.thermalSeconds);
    table.fanSeconds = number(json, "fanSeconds", table.fanSeconds);
    if (table.thermalSeconds <= 0 || table.fanSeconds <= 0)
        invalid("\"thermalSeconds\" and \"fanSeconds\" must be positive");
    if (const Json* manager = JsonRead::optional(json, "thermalManager")) {
        JsonRead::object(*manager, "thermalManager");
        table.quietBelow = celsius(*manager, "quietBelow", table.quietBelow, "\"thermalManager\": ");
        table.fullAbove = celsius(*manager, "fullAbove", table.fullAbove, "\"thermalManager\": ");
    }
    // Checked even without a thermalManager object, so the defaults must satisfy it too.
    if (table.fullAbove <= table.quietBelow) invalid("\"thermalManager\": \"fullAbove\" must lie above \"quietBelow\"");
    table.testKey = boolean(json, "testKey", false);

    if (const Json* fans = JsonRead::optional(json, "fans")) {
        for (const Json& fan : JsonRead::array(*fans, "fans")) {
            JsonRead::object(fan, "fan");
            // Both minimum and maximum are required; the fan must satisfy 0 <= minimum <= maximum.
            FanSpec spec{JsonRead::number(JsonRead::required(fan, "minimum"), "minimum"),
                         JsonRead::number(JsonRead::required(fan, "maximum"), "maximum")};
            if (spec.minimum < 0 || spec.maximum < spec.minimum) invalid("a fan needs 0 <= minimum <= maximum");
            table.fans.push_back(spec);
        }
    }
    if (table.fans.size() > maxFans) invalid("a machine has at most 8 fans");

    if (const Json* power = JsonRead::optional(json, "power")) {
        JsonRead::object(*power, "power");
        // battery defaults to false and source to mains, so a table without "power" runs on mains
        // without a battery.
        table.hasBattery = boolean(*power, "battery", false);
        const Json* source = JsonRead::optional(*power, "source");
        const std::string text = source ? JsonRead::text(*source, "source") : "mains";
        if (text != "battery" && text != "mains") invalid("\"power\": \"source\" is \"battery\" or \"mains\"");
        table.onBattery = text == "battery";
        if (table.onBattery && !table.hasBattery) invalid("\"power\": a machine without a battery runs on mains");
    }
    if (const Json* temperatures = JsonRead::optional(json, "temperatures")) {
        for (const Json& temperature : JsonRead::array(*temperatures, "temperatures")) {
            table.temperatures.push_back(parseTemperature(temperature));
        }
    }
    if (const Json* keys = JsonRead::optional(json, "keys")) {
        for (const Json& key : JsonRead::array(*keys, "keys")) table.keys.push_back(parseKey(key));
    }
    if (const Json* applications = JsonRead::optional(json, "applications")) {
        for (const Json& app : JsonRead::array(*applications, "applications")) {
            table.applications.push_back(parseApplication(app));
        }
    }
    // Runs last, once fans, temperatures and keys are all known.
    checkUniqueKeys(table);
    return table;
}

MachineTable MachineTable::fromFile(const std::filesystem::path& path) {
    // Reads the whole file. The table's name is the file stem, so "machines/two-fan-laptop.json"
    // becomes "two-fan-laptop".
    std::ifstream file(path, std::ios::binary);
    if (!file) throw TableError(path.string() + ": cannot be read");
    std::stringstream content;
    content << file.rdbuf();
    // Parse errors are caught before runtime_error, so a syntax error is reported as "not JSON".
    try {
        return fromJson(Json::parse(content.str()), path.stem().string());
    } catch (const Json::parse_error& error) {
        throw TableError(path.string() + ": not JSON (" + error.what() + ")");
    } catch (const std::runtime_error& error) {
        throw TableError(path.string() + ": " + error.what());
    } catch (const Json::exception& error) {
        throw TableError(path.string() + ": " + error.what());
    }
}

MachineTable MachineTable::named(std::string_view nameOrFile) {
    const std::string text(nameOrFile);
    // A slash or a ".json" ending means a path. Anything else is a name, and a name may not be
    // empty or start with a dot, so "two-fan-laptop" resolves to folder()/two-fan-laptop.json.
    if (text.find('/') != std::string::npos || text.ends_with(".json")) return fromFile(text);
    if (text.empty() || text.front() == '.') throw TableError("\"" + text + "\" is no machine name");
    const auto path = folder() / (text + ".json");
    if (!std::filesystem::exists(path)) throw TableError("no machine named \"" + text + "\" in " + folder().string());
    return fromFile(path);
}

std::filesystem::path MachineTable::folder() {
    // An empty SIMMAC_MACHINES counts as unset.
    if (const char* folder = std::getenv("SIMMAC_MACHINES"); folder && *folder) return folder;
    return SIMMAC_MACHINES_DIR;
}

}  // namespace simmac
