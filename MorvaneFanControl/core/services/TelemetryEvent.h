#pragma once
// The usage events the application records, each with its data keys.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/Json.h"

namespace morvane {

struct TelemetryEvent {
    std::string type;
    Json data;

    static TelemetryEvent launch(std::int64_t fans, double minimum, double maximum, std::int64_t smcSensors,
                                 std::vector<std::string> groups, std::string helper, std::string profile, bool rules,
                                 std::string language);
    static TelemetryEvent uncleanExit(std::int64_t build);
    // The built-in profile id, or "custom".
    static TelemetryEvent profile(std::string id);
    static TelemetryEvent theme(std::string theme, std::string appearance);
    static TelemetryEvent manualCheck(bool held, double target, double rpm, std::int64_t reverts, bool settled);
    // place: "smc_open" or "settings_save"; the message is cut to 500 characters.
    static TelemetryEvent error(std::string place, std::string_view message);
    // The helper stopped answering.
    static TelemetryEvent helperError(std::string_view message);
    // The installer script failed; phase "install" or "uninstall".
    static TelemetryEvent helperError(std::string_view message, std::string phase);
    static TelemetryEvent helperInstall(bool ok, bool uninstall);
    // kind: "fuse", "hot" or "helper".
    static TelemetryEvent notification(std::string kind);
    static TelemetryEvent notifications(bool granted);
    static TelemetryEvent report(std::string category, bool diagnostics);
    static TelemetryEvent updateFailed(std::int64_t to, std::string reason);
    static TelemetryEvent updateInstalling(std::int64_t from, std::int64_t to);
    static TelemetryEvent loginItem(bool ok);
    static TelemetryEvent onboarding(bool install);

    // The first 500 characters (not bytes) of a message.
    static std::string cut(std::string_view message, std::size_t characters = 500);
};

}  // namespace morvane
