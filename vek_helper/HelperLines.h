#pragma once
// Every line the helper writes to its log, in one place: the daemon and the fan
// controller build their lines here, and the tests look for the same texts.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "Quellis/protocol/HelperInfo.h"

namespace vek {

// Why every fan went back to macOS.
enum class ReleaseReason {
    start,       // the helper started
    watchdog,    // the application fell silent
    fuse,        // too hot
    appRequest,  // the application asked
    appClosed,   // the last connection ended
    sleep,       // the machine is going to sleep
    shutdown,    // the helper is stopping
};

namespace HelperLines {

// A temperature or a count of seconds as the log and the reply codes show it:
// whole units, toward zero.
inline std::string whole(double value) {
    const double truncated = std::trunc(value);
    if (!std::isfinite(truncated)) return std::signbit(truncated) ? "-inf" : "inf";
    return std::to_string(static_cast<long long>(std::clamp(truncated, -1e15, 1e15)));
}

// Written before the time stamp exists: without one, and with its line feed.
inline constexpr std::string_view notRoot = "vek-helper działa tylko jako root (LaunchDaemon).\n";

inline std::string start(std::int64_t fans, std::int64_t temperatureKeys, bool testKey) {
    return "start: " + std::to_string(fans) + " wentylatory, " + std::to_string(temperatureKeys) +
           " kluczy temperatur, Ftst: " + (testKey ? "jest" : "brak");
}

// The text in parentheses of the release line; fuseCelsius only for the fuse.
inline std::string reason(ReleaseReason reason, double fuseCelsius = HelperInfo::fuseCelsius) {
    switch (reason) {
        case ReleaseReason::start: return "start";
        case ReleaseReason::watchdog: return "aplikacja nie odpowiada od " + whole(HelperInfo::watchdogSeconds) + " s";
        case ReleaseReason::fuse: return "bezpiecznik, " + whole(fuseCelsius) + " °C";
        case ReleaseReason::appRequest: return "prośba aplikacji";
        case ReleaseReason::appClosed: return "aplikacja zamknięta";
        case ReleaseReason::sleep: return "uśpienie";
        case ReleaseReason::shutdown: return "koniec pracy helpera";
    }
    return {};
}

inline std::string released(ReleaseReason why, double fuseCelsius = HelperInfo::fuseCelsius) {
    return "sterowanie oddane systemowi (" + reason(why, fuseCelsius) + ")";
}

inline std::string reasserted(std::int64_t fan) {
    return "system przywrócił tryb automatyczny wentylatora " + std::to_string(fan) + ", ustawiam ponownie";
}

// A connection ended; open: how many are still open.
inline std::string connectionEnded(std::int64_t open) {
    return "połączenie zakończone, otwarte: " + std::to_string(open);
}

// A connection refused; the first of a minute, with its peer and why.
inline std::string connectionRefused(std::int64_t user, std::int64_t process, std::string_view why) {
    return "odrzucono połączenie (użytkownik " + std::to_string(user) + ", proces " + std::to_string(process) +
           "): " + std::string(why);
}

// How many more were refused in the minute after that one.
inline std::string connectionsRefused(std::int64_t count) {
    return "odrzucono kolejne połączenia w ciągu minuty: " + std::to_string(count);
}

inline std::string setFailed(std::int64_t fan, std::string_view error) {
    return "nie udało się ustawić wentylatora " + std::to_string(fan) + ": " + std::string(error);
}

// A fan that stayed manual although it was given back; written again on every tick.
inline std::string releaseFailed(std::int64_t fan, std::string_view error) {
    return "nie udało się oddać systemowi wentylatora " + std::to_string(fan) + ": " + std::string(error) +
           ", ponawiam";
}

inline std::string cannotOpenSMC(std::string_view error) { return "nie da się otworzyć SMC: " + std::string(error); }

inline std::string cannotListen(std::string_view error) {
    return "nie da się nasłuchiwać na " + std::string(HelperInfo::machService) + ": " + std::string(error);
}

inline std::string adHocBuild() {
    return "helper podpisany ad-hoc: przyjmuje każdą aplikację o identyfikatorze " +
           std::string(HelperInfo::appIdentifier) + " (build deweloperski)";
}

// The machine gives no system-power notifications (at start, or it ended their
// stream): until they come back the fans are not given back before sleep, only
// by the watchdog and the fuse. Written once; the second line when they are back.
inline std::string cannotWatchSleep() { return "nie da się obserwować uśpienia systemu, ponawiam"; }
inline std::string watchingSleep() { return "obserwuję uśpienie systemu"; }

// A message from the machine's event stream that was skipped; the helper goes on.
inline std::string malformedEvent(std::string_view description) {
    return "pominięto błędne zdarzenie maszyny: " + std::string(description);
}

}  // namespace HelperLines

}  // namespace vek
