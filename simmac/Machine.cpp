/*
 * Builds a simulated machine from its table, then answers SMC calls and HID queries against state
 * that only step() moves forward. The constructor lays out fans, sensors and a key list sorted by
 * four-character code, so keyAtIndex and the binary search in findKey agree on order. Each key
 * records a Source, and valueOf and write reach through it to the fan, sensor or stored bytes it
 * names, so machine-made keys are computed at read time. advance() and the constructor's settling
 * feed time to step() in pieces of at most maxStep. smcCall logs the command, checks privilege,
 * then injected failures, then key existence, before dispatching.
 */
#include "simmac/Machine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include "simmac/SmcRecord.h"

namespace simmac {

namespace {

// Longest piece of time one step() covers. airflow and the hottest temperature are taken once per
// step, so a long step would act on stale values for its whole length.
constexpr double maxStep = 0.25;
// Long enough for every table's temperatures and fans to settle before the machine is handed out.
constexpr double settleSeconds = 600;
// HID handles are this value plus the sensor's position in hidSensors_; the third HID sensor gets
// firstHIDService + 2.
constexpr iokit::HIDService firstHIDService = 0x100000400;
// Attribute bits of machine-made keys: readable on every key, writableBit added only for writable
// ones.
constexpr std::uint8_t readable = 0x80;
constexpr std::uint8_t writableBit = 0x40;

// Closes the fraction 1 − e^(−dt/seconds) of the gap. Example: value 40, goal 60, dt 0.25, seconds
// 10 gives about 40.49. Within 0.001 of the goal it snaps to the goal, so values settle exactly
// instead of nearing forever.
double approach(double value, double goal, double dt, double seconds) {
    const double next = value + (goal - value) * (1 - std::exp(-dt / seconds));
    return std::abs(goal - next) < 1e-3 ? goal : next;
}

}  // namespace

// Each fan starts automatic (mode 0) with actual and target at its minimum.
Machine::Machine(MachineTable table) : table_(std::move(table)) {
    load_ = table_.load;
    onBattery_ = table_.onBattery;
    for (const auto& spec : table_.fans) fans_.push_back({spec, spec.minimum, spec.minimum, 0});

    // Counts each HID name. The first sensor of a name keeps the plain id, and later ones get "
    // #2", " #3" and so on.
    std::map<std::string, int> seen;
    for (const auto& spec : table_.temperatures) {
        // Sensors start at ambient and unpinned; the settling loop below moves them to their
        // goals.
        Sensor sensor{spec, spec.isHID() ? spec.hid : spec.key, table_.ambient, std::nullopt};
        if (spec.isHID() && spec.hid.empty()) sensor.id = "HID service " + std::to_string(hidSensors_.size());
        if (spec.isHID()) {
            const int count = ++seen[spec.hid];
            if (count > 1) sensor.id += " #" + std::to_string(count);
            // Maps service order to sensor index, so hidProduct and hidTemperature can find the
            // sensor behind a handle.
            hidSensors_.push_back(sensors_.size());
        }
        sensors_.push_back(std::move(sensor));
    }

    // Adds a machine-made key. numericSize is dereferenced unchecked. The types passed below are
    // numeric literals or sensor types that parseTemperature already required to be numeric.
    auto add = [&](const std::string& name, const std::string& type, bool writable, Source source, std::size_t index) {
        Key key;
        key.code = smc::keyCode(name);
        key.type = type;
        key.size = *numericSize(type);
        key.writable = writable;
        key.attributes = static_cast<std::uint8_t>(readable | (writable ? writableBit : 0));
        key.source = source;
        key.index = index;
        keys_.push_back(std::move(key));
    };
    // #KEY reports keys_.size() when read, so it counts itself, the fan keys, the sensor keys and
    // the table's keys.
    add("#KEY", "ui32", false, Source::keyCount, 0);
    add("FNum", "ui8 ", false, Source::fanCount, 0);
    for (std::size_t fan = 0; fan < fans_.size(); ++fan) {
        const std::string prefix = "F" + std::to_string(fan);
        add(prefix + "Ac", "flt ", false, Source::fanActual, fan);
        add(prefix + "Mn", "flt ", false, Source::fanMinimum, fan);
        add(prefix + "Mx", "flt ", false, Source::fanMaximum, fan);
        add(prefix + "Tg", "flt ", true, Source::fanTarget, fan);
        add(prefix + "Md", "ui8 ", true, Source::fanMode, fan);
    }
    if (table_.testKey) {
        // A stored key needs key.size bytes present, because write copies that many into them.
        add("Ftst", "ui8 ", true, Source::stored, 0);
        keys_.back().bytes = {0};
    }
    // Only SMC sensors get keys; HID sensors are reached through hidServices().
    for (std::size_t i = 0; i < sensors_.size(); ++i) {
        if (!sensors_[i].spec.isHID()) add(sensors_[i].spec.key, sensors_[i].spec.type, false, Source::sensor, i);
    }
    // Table keys are stored (the default Source) with the size taken from their byte count.
    // checkUniqueKeys has already kept their codes apart from the machine-made ones.
    for (const auto& spec : table_.keys) {
        Key key;
        key.code = smc::keyCode(spec.key);
        key.type = spec.type;
        key.size = spec.bytes.size();
        key.attributes = spec.attributes;
        key.writable = spec.writable;
        key.bytes = spec.bytes;
        keys_.push_back(std::move(key));
    }
    // keyAtIndex returns keys_[index], and findKey uses lower_bound, so both rely on this
    // ascending order.
    std::sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.code < b.code; });

    for (const auto& app : table_.applications) {
        if (app.running) launch(app.bundleId, app.name);
    }
    // 600 s in quarter-second steps is 2400 steps. clock_ is not touched, so clock() starts at 0
    // on a settled machine.
    for (double left = settleSeconds; left > 0; left -= maxStep) step(std::min(maxStep, left));
}

void Machine::advance(double seconds) {
    // The negated test also turns away NaN; infinity is turned away explicitly. clock_ then grows
    // by the full amount before stepping.
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    clock_ += seconds;
    while (seconds > 0) {
        const double dt = std::min(maxStep, seconds);
        step(dt);
        seconds -= dt;
    }
}

double Machine::airflow() const {
    if (fans_.empty()) return 0;
    double sum = 0;
    // Each fan contributes actual / maximum clamped to 0...1, and a fan with maximum 0 contributes
    // 0. Example: fans at 3000 of 6000 and 6000 of 6000 give (0.5 + 1) / 2 = 0.75.
    for (const auto& fan : fans_) sum += fan.spec.maximum > 0 ? std::clamp(fan.actual / fan.spec.maximum, 0.0, 1.0) : 0;
    return sum / static_cast<double>(fans_.size());
}

double Machine::automaticTarget(const Fan& fan) const {
    // Table parsing requires fullAbove > quietBelow, so the division is never by zero. Example:
    // quietBelow 50, fullAbove 90, hottest 70 gives share 0.5; a fan of 1200...6000 gets 3600.
    const double share = std::clamp((hottest() - table_.quietBelow) / (table_.fullAbove - table_.quietBelow), 0.0, 1.0);
    return fan.spec.minimum + share * (fan.spec.maximum - fan.spec.minimum);
}

void Machine::step(double dt) {
    const double share = sleeping_ ? 0 : load_ / 100;
    // Airflow is taken once, before any fan moves. Sensors therefore use this step's starting fan
    // speeds, while the fans below use hottest() over the sensors just updated.
    const double flow = airflow();
    for (auto& sensor : sensors_) {
        const auto& spec = sensor.spec;
        // Example: idle 40, full 90, load 50 % gives 65; airflow 0.75 and cooling 20 lower it to
        // 50, floored at ambient. A pinned sensor's celsius keeps moving here, but value() reports
        // the pin.
        const double goal = std::max(table_.ambient, spec.idle + share * (spec.full - spec.idle) - flow * spec.cooling);
        sensor.celsius = approach(sensor.celsius, goal, dt, table_.thermalSeconds);
    }
    for (auto& fan : fans_) {
        double goal;
        if (fan.mode != 0) {
            // A manual fan keeps its written target, even NaN, so it reads back unchanged. A
            // non-finite target aims the fan at 0.
            goal = std::isfinite(fan.target) ? std::clamp(fan.target, 0.0, fan.spec.maximum) : 0;
        } else {
            // An automatic fan's target is rewritten every step, so an F<n>Tg written while mode
            // is 0 is lost at the next step.
            fan.target = automaticTarget(fan);
            goal = fan.target;
        }
        fan.actual = approach(fan.actual, goal, dt, table_.fanSeconds);
    }
}

Machine::Key* Machine::findKey(smc::KeyCode code) {
    const auto found =
        std::lower_bound(keys_.begin(), keys_.end(), code, [](const Key& key, smc::KeyCode c) { return key.code < c; });
    // Found only on an exact code match; lower_bound alone would return the next larger key.
    return found != keys_.end() && found->code == code ? &*found : nullptr;
}

const Machine::Key* Machine::findKey(smc::KeyCode code) const { return const_cast<Machine*>(this)->findKey(code); }

std::vector<std::uint8_t> Machine::valueOf(const Key& key) const {
    // Computed sources all have numeric types from the constructor, so encodeNumber's result is
    // dereferenced unchecked.
    auto number = [&](double value) { return *encodeNumber(key.type, value); };
    switch (key.source) {
        case Source::stored: return key.bytes;
        case Source::keyCount: return number(static_cast<double>(keys_.size()));
        case Source::fanCount: return number(static_cast<double>(fans_.size()));
        case Source::fanActual: return number(fans_[key.index].actual);
        case Source::fanMinimum: return number(fans_[key.index].spec.minimum);
        case Source::fanMaximum: return number(fans_[key.index].spec.maximum);
        case Source::fanTarget: {
            // A written target is read back as the float it was, NaN included.
            const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(fans_[key.index].target));
            // Low byte first, the same order in which write reassembles the bits.
            return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                    static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
        }
        case Source::fanMode: return {fans_[key.index].mode};
        case Source::sensor: return number(sensors_[key.index].value());
    }
    return {};
}

// smcCall has already checked that the key is writable and that dataSize equals key.size, so
// exactly key.size bytes are read.
std::uint8_t Machine::write(Key& key, const std::uint8_t* bytes) {
    switch (key.source) {
        case Source::stored: std::copy(bytes, bytes + key.size, key.bytes.begin()); return smc::success;
        case Source::fanTarget: {
            const std::uint32_t bits = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                       std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
            fans_[key.index].target = static_cast<double>(std::bit_cast<float>(bits));
            return smc::success;
        }
        // Any non-zero byte makes the fan manual from the next step on.
        case Source::fanMode: fans_[key.index].mode = bytes[0]; return smc::success;
        default: return smc::keyNotWritable;
    }
}

kern_return_t Machine::smcCall(const iokit::SMCRecord& input, iokit::SMCRecord& output, bool callerIsRoot) {
    const std::uint8_t command = input[smc::commandOffset];
    const smc::KeyCode code = smc::u32(input, smc::keyOffset);
    const std::uint32_t dataSize = smc::u32(input, smc::dataSizeOffset);
    // Logged before the privilege check, so refused writes still appear in commands().
    if (recording_) commands_.push_back({command, code, dataSize});

    // Only root may write, as the kernel's user client decides before the SMC sees the call.
    if (command == smc::writeKey && !callerIsRoot) return kIOReturnNotPrivileged;

    output = input;
    auto answer = [&](std::uint8_t result) {
        output[smc::resultOffset] = result;
        return kIOReturnSuccess;
    };
    // keyAtIndex is answered before injected failures are looked up, so an injected failure never
    // affects enumeration.
    if (command == smc::keyAtIndex) {
        const std::uint32_t index = smc::u32(input, smc::indexOffset);
        if (index >= keys_.size()) return answer(smc::indexOutOfRange);
        smc::setU32(output, smc::keyOffset, keys_[index].code);
        return answer(smc::success);
    }
    if (command != smc::keyInfo && command != smc::readKey && command != smc::writeKey) return answer(smc::badArgument);
    // Checked before the key lookup, so a failure can be injected for a code the machine does not
    // have.
    if (const auto failure = failures_.find(code); failure != failures_.end()) return answer(failure->second);
    Key* key = findKey(code);
    if (key == nullptr) return answer(smc::keyNotFound);

    switch (command) {
        case smc::keyInfo:
            smc::setU32(output, smc::dataSizeOffset, static_cast<std::uint32_t>(key->size));
            smc::setU32(output, smc::dataTypeOffset, smc::keyCode(key->type));
            output[smc::attributesOffset] = key->attributes;
            return answer(smc::success);
        case smc::readKey: {
            // A dataSize smaller than the key is not refused; the whole value is copied. The bytes
            // area is zeroed first, so a short value leaves zeros after it.
            if (dataSize > smc::bytesSize || key->size > smc::bytesSize) return answer(smc::badArgument);
            const auto bytes = valueOf(*key);
            std::fill_n(output.begin() + smc::bytesOffset, smc::bytesSize, 0);
            std::copy(bytes.begin(), bytes.end(), output.begin() + smc::bytesOffset);
            return answer(smc::success);
        }
        default:
            if (!key->writable) return answer(smc::keyNotWritable);
            // The size must match exactly: writing a one-byte value to a four-byte key gives
            // keySizeMismatch.
            if (dataSize != key->size || dataSize > smc::bytesSize) return answer(smc::keySizeMismatch);
            return answer(write(*key, input.data() + smc::bytesOffset));
    }
}

std::optional<KeyValue> Machine::key(smc::KeyCode code) const {
    const Key* key = findKey(code);
    if (key == nullptr) return std::nullopt;
    return KeyValue{key->code, key->type, key->attributes, key->writable, valueOf(*key)};
}

std::vector<iokit::HIDService> Machine::hidServices() const {
    std::vector<iokit::HIDService> services;
    for (std::size_t i = 0; i < hidSensors_.size(); ++i) services.push_back(firstHIDService + i);
    return services;
}

std::optional<std::string> Machine::hidProduct(iokit::HIDService service) const {
    // The lower bound is checked first, so the unsigned subtraction cannot wrap.
    if (service < firstHIDService || service - firstHIDService >= hidSensors_.size()) return std::nullopt;
    const auto& sensor = sensors_[hidSensors_[service - firstHIDService]];
    // A table entry with hasProduct false behaves like a service without a product name.
    if (!sensor.spec.hasProduct) return std::nullopt;
    return sensor.spec.hid;
}

std::optional<double> Machine::hidTemperature(iokit::HIDService service) const {
    if (service < firstHIDService || service - firstHIDService >= hidSensors_.size()) return std::nullopt;
    const auto& sensor = sensors_[hidSensors_[service - firstHIDService]];
    if (!sensor.spec.hasEvent) return std::nullopt;
    return sensor.value();
}

void Machine::setLoad(double percent) {
    // NaN and infinity leave the load unchanged; 150 becomes 100.
    if (std::isfinite(percent)) load_ = std::clamp(percent, 0.0, 100.0);
}

// Pins or releases the first sensor with the id. An unknown id, or a non-finite value, gives
// false.
bool Machine::pin(const std::string& sensorId, std::optional<double> celsius) {
    if (celsius && !std::isfinite(*celsius)) return false;
    for (auto& sensor : sensors_) {
        if (sensor.id != sensorId) continue;
        // Released, it moves on from the pinned value.
        if (!celsius && sensor.pinned) sensor.celsius = *sensor.pinned;
        sensor.pinned = celsius;
        return true;
    }
    return false;
}

std::optional<double> Machine::temperature(const std::string& sensorId) const {
    for (const auto& sensor : sensors_) {
        if (sensor.id == sensorId) return sensor.value();
    }
    return std::nullopt;
}

double Machine::hottest() const {
    // Starts from ambient, so a machine without sensors reports ambient.
    double hottest = table_.ambient;
    for (const auto& sensor : sensors_) hottest = std::max(hottest, sensor.value());
    return hottest;
}

bool Machine::takeBack(std::size_t fan) {
    if (fan >= fans_.size()) return false;
    // The target is replaced by the automatic one at the next step.
    fans_[fan].mode = 0;
    return true;
}

void Machine::injectFailure(smc::KeyCode key, std::optional<std::uint8_t> result) {
    // Passing none or success clears the entry. Each key holds at most one failure, and a new
    // result replaces the old one.
    if (result && *result != smc::success)
        failures_[key] = *result;
    else
        failures_.erase(key);
}

bool Machine::setOnBattery(bool onBattery) {
    // Switching to mains always succeeds; only battery needs a battery.
    if (onBattery && !table_.hasBattery) return false;
    onBattery_ = onBattery;
    return true;
}

RunningApplication Machine::launch(const std::string& bundleId, const std::string& name) {
    // Process ids count up from 400 and are never reused, even after quit.
    RunningApplication app{bundleId, name, nextPid_++};
    running_.push_back(app);
    return app;
}

std::vector<RunningApplication> Machine::quit(const std::string& bundleId) {
    std::vector<RunningApplication> ended;
    // Removes every instance in one pass and returns them in running order; an unknown bundle
    // gives an empty list.
    std::erase_if(running_, [&](const RunningApplication& app) {
        if (app.bundleId != bundleId) return false;
        ended.push_back(app);
        return true;
    });
    return ended;
}

Json Machine::state() const {
    // A NaN or infinite target is reported as null, since JSON numbers cannot hold them.
    auto finite = [](double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); };
    Json fans = Json::array();
    for (std::size_t i = 0; i < fans_.size(); ++i) {
        const auto& fan = fans_[i];
        fans.push_back({{"index", i},
                        {"actual", fan.actual},
                        {"target", finite(fan.target)},
                        {"minimum", fan.spec.minimum},
                        {"maximum", fan.spec.maximum},
                        {"mode", fan.mode},
                        {"manual", fan.mode != 0}});
    }
    Json temperatures = Json::array();
    for (const auto& sensor : sensors_) {
        temperatures.push_back({{"id", sensor.id},
                                {"source", sensor.spec.isHID() ? "hid" : "smc"},
                                {"celsius", sensor.value()},
                                {"pinned", sensor.pinned.has_value()}});
        if (!sensor.spec.isHID()) temperatures.back()["type"] = sensor.spec.type;
    }
    Json apps = Json::array();
    for (const auto& app : running_) apps.push_back({{"bundleId", app.bundleId}, {"name", app.name}, {"pid", app.pid}});
    Json failures = Json::object();
    for (const auto& [key, result] : failures_) failures[smc::keyCodeText(key)] = result;
    Json state = {{"machine", table_.name},
                  {"model", table_.model},
                  {"clock", clock_},
                  {"load", load_},
                  {"sleeping", sleeping_},
                  {"power", {{"battery", table_.hasBattery}, {"source", onBattery_ ? "battery" : "mains"}}},
                  {"fans", fans},
                  {"temperatures", temperatures},
                  {"hottest", hottest()},
                  {"applications", apps},
                  {"failures", failures}};
    // Present only on machines made with testKey; it reads the stored first byte.
    if (const Key* test = findKey(smc::keyCode("Ftst"))) state["Ftst"] = test->bytes.at(0);
    return state;
}

}  // namespace simmac
