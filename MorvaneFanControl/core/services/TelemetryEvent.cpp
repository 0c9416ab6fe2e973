/*
 * Builds the usage events as a type string plus a JSON object of fixed data keys, ready for
 * Telemetry::event. Each factory only moves its arguments under those keys. Some events share one
 * type and are told apart by their keys. Only error() shortens its message, through cut(), which
 * counts characters rather than bytes.
 */
#include "MorvaneFanControl/core/services/TelemetryEvent.h"

namespace morvane {

TelemetryEvent TelemetryEvent::launch(std::int64_t fans, double minimum, double maximum, std::int64_t smcSensors,
                                      std::vector<std::string> groups, std::string helper, std::string profile,
                                      bool rules, std::string language) {
    // Keys differ from some parameter names: minimum goes under "min", maximum under "max",
    // language under "lang". The groups vector becomes a JSON array of strings.
    return {"launch",
            {{"fans", fans},
             {"min", minimum},
             {"max", maximum},
             {"smcSensors", smcSensors},
             {"groups", std::move(groups)},
             {"helper", std::move(helper)},
             {"profile", std::move(profile)},
             {"rules", rules},
             {"lang", std::move(language)}}};
}

TelemetryEvent TelemetryEvent::uncleanExit(std::int64_t build) { return {"unclean_exit", {{"build", build}}}; }

TelemetryEvent TelemetryEvent::profile(std::string id) { return {"profile", {{"id", std::move(id)}}}; }

TelemetryEvent TelemetryEvent::theme(std::string theme, std::string appearance) {
    return {"theme", {{"theme", std::move(theme)}, {"appearance", std::move(appearance)}}};
}

TelemetryEvent TelemetryEvent::manualCheck(bool held, double target, double rpm, std::int64_t reverts, bool settled) {
    return {"manual_check",
            {{"held", held}, {"target", target}, {"rpm", rpm}, {"reverts", reverts}, {"settled", settled}}};
}

TelemetryEvent TelemetryEvent::error(std::string place, std::string_view message) {
    // This is the only message that is cut; both helperError variants store their message whole.
    return {"error", {{"place", std::move(place)}, {"message", cut(message)}}};
}

TelemetryEvent TelemetryEvent::helperError(std::string_view message) {
    // This has the same type as the installer variant below; only the missing "phase" key marks
    // the helper that stopped answering.
    return {"helper_error", {{"message", std::string(message)}}};
}

TelemetryEvent TelemetryEvent::helperError(std::string_view message, std::string phase) {
    return {"helper_error", {{"message", std::string(message)}, {"phase", std::move(phase)}}};
}

TelemetryEvent TelemetryEvent::helperInstall(bool ok, bool uninstall) {
    return {"helper_install", {{"ok", ok}, {"uninstall", uninstall}}};
}

TelemetryEvent TelemetryEvent::notification(std::string kind) { return {"notification", {{"kind", std::move(kind)}}}; }

TelemetryEvent TelemetryEvent::notifications(bool granted) { return {"notifications", {{"granted", granted}}}; }

TelemetryEvent TelemetryEvent::report(std::string category, bool diagnostics) {
    return {"report", {{"category", std::move(category)}, {"diagnostics", diagnostics}}};
}

// Both update events use the type "update". With "ok" false the event carries the target build and
// a reason; with "ok" true (below) it carries the from and to builds.
TelemetryEvent TelemetryEvent::updateFailed(std::int64_t to, std::string reason) {
    return {"update", {{"ok", false}, {"to", to}, {"reason", std::move(reason)}}};
}

TelemetryEvent TelemetryEvent::updateInstalling(std::int64_t from, std::int64_t to) {
    return {"update", {{"ok", true}, {"from", from}, {"to", to}}};
}

TelemetryEvent TelemetryEvent::loginItem(bool ok) { return {"login_item", {{"ok", ok}}}; }

TelemetryEvent TelemetryEvent::onboarding(bool install) { return {"onboarding", {{"install", install}}}; }

// For example, "aéz" is the bytes a, C3, A9, z. With characters 2, the count reaches 2 at the C3
// byte, A9 is skipped, and at z the method returns the first three bytes, "aé".
std::string TelemetryEvent::cut(std::string_view message, std::size_t characters) {
    // Count UTF-8 lead bytes so that a character is never split.
    std::size_t count = 0;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const auto byte = static_cast<unsigned char>(message[i]);
        // The mask is true for every byte that is not a 10xxxxxx continuation byte, so each ASCII
        // or lead byte starts one character.
        if ((byte & 0xC0) != 0x80) {
            // The cut happens only on reaching the start of character number characters+1, so the
            // continuation bytes of the last kept character stay. With characters 0, any non-empty
            // message gives "".
            if (count == characters) return std::string(message.substr(0, i));
            ++count;
        }
    }
    // With characters or fewer character starts, the message is returned whole.
    return std::string(message);
}

}  // namespace morvane
