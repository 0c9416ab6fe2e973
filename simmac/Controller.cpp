/*
 * Parses and runs the `simmac ctl` commands that act on the Machine directly, turning each into a
 * ControlReply of success or failure text. Arguments are checked before the machine is touched, so
 * a refused command changes nothing. The sink hears of a change only after it has happened.
 * Commands run elsewhere (sleep, wake, event) and unknown words give no reply, so the caller can
 * handle them.
 */
#include "simmac/Controller.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace simmac {

namespace {

// The whole text must be a finite number: from_chars accepts no leading "+" or spaces, trailing
// characters fail the end check, and "inf" or "nan" parse but fail isfinite. For example, "12.5"
// gives 12.5, while "12.5x" gives none.
std::optional<double> parseNumber(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Decimal, or hexadecimal after "0x"/"0X": "0x85" gives 133, "010" gives 10. A lone "0x" leaves no
// digits and is refused; a minus sign or a value past 64 bits makes from_chars fail.
std::optional<std::uint64_t> parseUnsigned(const std::string& text) {
    std::uint64_t value = 0;
    int base = 10;
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty()) return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Up to six significant digits, so 12.5 prints as "12.5" and 1234567 as "1.23457e+06".
std::string formatNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

ControlReply wrongArguments(const std::string& usage) { return ControlReply::failure("usage: simmac ctl " + usage); }

}  // namespace

// Only these three commands skip the owner check in the event hub; an empty list counts as not
// read-only.
bool Controller::isReadOnly(const std::vector<std::string>& args) {
    return !args.empty() && (args[0] == "state" || args[0] == "read" || args[0] == "calls");
}

std::optional<ControlReply> Controller::run(const std::vector<std::string>& args) {
    if (args.empty()) return ControlReply::failure("no command given\n" + controlUsage());
    const std::string& command = args[0];
    // count is the number of arguments after the command word, which is never negative because
    // args is not empty here.
    const std::size_t count = args.size() - 1;

    if (command == "state") {
        if (count != 0) return wrongArguments("state");
        return ControlReply::success(machine_.state().dump(2));
    }
    if (command == "read") {
        if (count != 1) return wrongArguments("read KEY");
        // The length is checked before keyCode() sees the text; a missing key is a failure reply,
        // not an error.
        if (args[1].empty() || args[1].size() > 4) return ControlReply::failure("a key has one to four characters");
        const auto key = machine_.key(smc::keyCode(args[1]));
        if (!key) return ControlReply::failure("no key \"" + args[1] + "\" (SMC result 0x84)");
        return ControlReply::success(smc::keyCodeText(key->key) + " [" + key->type + "] " +
                                     describeValue(key->type, key->bytes) + " (" + hexBytes(key->bytes) + ")");
    }
    if (command == "calls") {
        if (count != 0) return wrongArguments("calls");
        return ControlReply::success(calls_.json().dump(2));
    }
    if (command == "load") {
        const auto percent = count == 1 ? parseNumber(args[1]) : std::nullopt;
        // The range is inclusive and a wrong argument count parses to none, so both give the usage
        // text. The reply reports machine_.load() after setting it, so it shows the value the
        // machine holds.
        if (!percent || *percent < 0 || *percent > 100) return wrongArguments("load PERCENT (0...100)");
        machine_.setLoad(*percent);
        return ControlReply::success("load " + formatNumber(machine_.load()) + " %");
    }
    if (command == "step") {
        const auto seconds = count == 1 ? parseNumber(args[1]) : std::nullopt;
        // Zero and negative steps are refused; one step is at most a day (86400 s).
        if (!seconds || *seconds <= 0 || *seconds > 86400)
            return wrongArguments("step SECONDS (above 0, at most 86400)");
        machine_.advance(*seconds);
        return ControlReply::success("clock " + formatNumber(machine_.clock()) + " s");
    }
    if (command == "temp") {
        if (count != 2) return wrongArguments("temp SENSOR CELSIUS|auto");
        std::optional<double> celsius;
        // "auto" leaves celsius empty, which pin() takes as releasing the sensor; any other text
        // must be a number from -50 to 200.
        if (args[2] != "auto") {
            celsius = parseNumber(args[2]);
            if (!celsius || *celsius < -50 || *celsius > 200)
                return wrongArguments("temp SENSOR CELSIUS|auto (CELSIUS -50...200)");
        }
        // The value is checked before the sensor name, so an unknown sensor with a bad value gets
        // the usage text, not "no sensor".
        if (!machine_.pin(args[1], celsius)) return ControlReply::failure("no sensor \"" + args[1] + "\"");
        if (!celsius) return ControlReply::success(args[1] + " follows the machine again");
        return ControlReply::success(args[1] + " held at " + formatNumber(*celsius) + " °C");
    }
    if (command == "takeback") {
        // The fan is an index, decimal or hex; the reply echoes it as typed, so "0x1" stays "0x1".
        const auto fan = count == 1 ? parseUnsigned(args[1]) : std::nullopt;
        if (!fan) return wrongArguments("takeback FAN");
        // Indices run from 0 to fanCount()-1.
        if (*fan >= machine_.fanCount()) return ControlReply::failure("no fan " + args[1]);
        machine_.takeBack(static_cast<std::size_t>(*fan));
        return ControlReply::success("fan " + args[1] + " back under automatic control");
    }
    if (command == "fail") {
        if (count != 2) return wrongArguments("fail KEY RESULT|off");
        // The key only needs a valid length; a failure can be set on a key the machine does not
        // have.
        if (args[1].empty() || args[1].size() > 4) return ControlReply::failure("a key has one to four characters");
        const smc::KeyCode key = smc::keyCode(args[1]);
        if (args[2] == "off") {
            machine_.injectFailure(key, std::nullopt);
            return ControlReply::success(smc::keyCodeText(key) + " answers normally");
        }
        const auto result = parseUnsigned(args[2]);
        // Result 0 is refused, so "off" is the only way to clear a failure. For example, "133" and
        // "0x85" both print as "0x85".
        if (!result || *result < 1 || *result > 255)
            return wrongArguments("fail KEY RESULT|off (RESULT 1...255, e.g. 0x85)");
        machine_.injectFailure(key, static_cast<std::uint8_t>(*result));
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(*result));
        return ControlReply::success(smc::keyCodeText(key) + " answers with SMC result " + text);
    }
    if (command == "power") {
        if (count != 1 || (args[1] != "battery" && args[1] != "mains")) return wrongArguments("power battery|mains");
        // The sink is told only when the switch succeeded.
        if (!machine_.setOnBattery(args[1] == "battery")) return ControlReply::failure("this machine has no battery");
        sink_.powerChanged();
        return ControlReply::success("on " + args[1] + " power");
    }
    if (command == "launch") {
        if (count != 2) return wrongArguments("launch BUNDLE_ID NAME");
        if (!isValidBundleId(args[1])) return ControlReply::failure("\"" + args[1] + "\" is no bundle identifier");
        if (!isSafeApplicationName(args[2])) return ControlReply::failure("\"" + args[2] + "\" is no application name");
        // Both texts are checked before launch(), and watchers hear of the application that
        // launch() returned, with its process id.
        const auto app = machine_.launch(args[1], args[2]);
        sink_.launched(app);
        return ControlReply::success("launched " + app.bundleId + " (" + app.name + ") as " + std::to_string(app.pid));
    }
    if (command == "quit") {
        if (count != 1) return wrongArguments("quit BUNDLE_ID");
        // quit() returns every instance it ended; each is reported to the sink on its own, and the
        // count picks "instance" or "instances".
        const auto ended = machine_.quit(args[1]);
        if (ended.empty()) return ControlReply::failure(args[1] + " is not running");
        for (const auto& app : ended) sink_.terminated(app);
        return ControlReply::success("quit " + args[1] + " (" + std::to_string(ended.size()) +
                                     (ended.size() == 1 ? " instance)" : " instances)"));
    }
    // No reply for sleep, wake, event or an unknown word, so the caller must handle these.
    return std::nullopt;
}

// Also lists sleep, wake and event, which run() does not handle.
std::string controlUsage() {
    return "commands:\n"
           "  state                    fans, temperatures, power, sleep and applications as JSON\n"
           "  read KEY                 an SMC key's type, value and bytes\n"
           "  calls                    SMC and HID requests served, per client process, as JSON\n"
           "  load PERCENT             set the load, 0...100\n"
           "  step SECONDS             move the machine's clock on\n"
           "  temp SENSOR CELSIUS      hold a temperature (SMC key or HID name)\n"
           "  temp SENSOR auto         let it move again\n"
           "  takeback FAN             the system takes a fan back (mode automatic)\n"
           "  fail KEY RESULT          answer every command on KEY with an SMC result byte\n"
           "  fail KEY off             answer normally again\n"
           "  power battery|mains      switch the power source\n"
           "  sleep                    ask the system-power clients, then sleep\n"
           "  wake                     wake up\n"
           "  launch BUNDLE_ID NAME    start an application\n"
           "  quit BUNDLE_ID           quit every instance of an application\n"
           "  event TOPIC LINE         send one line, unchecked, to the clients watching TOPIC\n"
           "                           (power, system or workspace)\n";
}

}  // namespace simmac
