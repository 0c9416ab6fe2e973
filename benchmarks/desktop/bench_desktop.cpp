// What the running system costs on a desktop session: the application from
// its bundle and the installed helper on the simulated two-fan laptop, on a
// private display with a tray host (the same session the desktop tests use).
// For each state it measures both processes over the same span and prints CPU
// time per minute (as a share of one core), wake-ups per second (context
// switches of all threads, from /proc), resident memory, and the socket
// writes per tick (every SMC call is one request on the machine's socket, so
// this bounds the SMC calls from above; the application also writes to the X
// server and the session bus).
//
//   bench_desktop [seconds]      60 s per state unless given
//
// The states: idle with only the tray item; the panel open; the main window
// on the overview; a curve driving the fans under load.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/desktop/DesktopSession.h"

namespace {

using namespace std::chrono_literals;
using e2e::DesktopSession;

struct Sample {
    double cpuSeconds = 0;
    long long switches = 0;
    long long writes = 0;
    long long residentKiB = 0;
};

std::string slurp(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

long long field(const std::string& text, const std::string& name) {
    const auto at = text.find(name);
    return at == std::string::npos ? 0 : std::atoll(text.c_str() + at + name.size());
}

Sample sample(pid_t pid) {
    Sample s;
    const std::string proc = "/proc/" + std::to_string(pid);
    // utime and stime are the 14th and 15th fields, after the command in parentheses.
    const std::string stat = slurp(proc + "/stat");
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) rest >> skip;
    long long user = 0, system = 0;
    rest >> user >> system;
    s.cpuSeconds = static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task")) {
        const std::string status = slurp(task.path().string() + "/status");
        s.switches += field(status, "voluntary_ctxt_switches:") + field(status, "nonvoluntary_ctxt_switches:");
    }
    s.writes = field(slurp(proc + "/io"), "syscw:");
    s.residentKiB = field(slurp(proc + "/status"), "VmRSS:");
    return s;
}

void report(const char* who, const Sample& a, const Sample& b, double seconds, double tick) {
    std::printf(
        "  %-12s CPU %6.3f %% of a core   wake-ups %6.2f /s   resident %6.1f MB   writes %5.1f per %.0f s tick\n", who,
        100.0 * (b.cpuSeconds - a.cpuSeconds) / seconds, static_cast<double>(b.switches - a.switches) / seconds,
        static_cast<double>(b.residentKiB) / 1024.0, static_cast<double>(b.writes - a.writes) / seconds * tick, tick);
}

void measure(const char* state, DesktopSession& session, std::chrono::seconds span, double appTick) {
    const auto helper = session.world().recordedPid("dev.morvane.fancontrol.helper.pid");
    if (!helper) {
        std::printf("%s: no helper\n", state);
        return;
    }
    const pid_t app = session.app().pid();
    const Sample appBefore = sample(app), helperBefore = sample(*helper);
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%s (%.0f s)\n", state, seconds);
    report("application", appBefore, sample(app), seconds, appTick);
    report("helper", helperBefore, sample(*helper), seconds, 2);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::chrono::seconds span(argc > 1 ? std::max(1, std::atoi(argv[1])) : 60);
    {
        DesktopSession session;
        session.launch();
        if (!e2e::eventually([&] { return session.trayIcon().has_value(); }, 30s)) {
            std::fprintf(stderr, "bench_desktop: no tray icon\n%s", session.appLog().c_str());
            return 1;
        }
        // Start-up settles before the first span.
        std::this_thread::sleep_for(5s);
        measure("idle, tray item only", session, span, 5);

        if (!session.openPanel()) {
            std::fprintf(stderr, "bench_desktop: the panel did not open\n");
            return 1;
        }
        measure("panel open", session, span, 1);

        session.key("Escape");
        if (session.reopen() != 0 || !e2e::eventually([&] { return session.mainWindow().has_value(); }, 10s)) {
            std::fprintf(stderr, "bench_desktop: the main window did not open\n");
            return 1;
        }
        measure("main window on the overview", session, span, 1);
    }
    // A curve from 45 °C on: above the idle machine, so it drives the fans at once.
    const Json curve = {{"id", "warm"},
                        {"name", "Warm"},
                        {"builtIn", false},
                        {"mode",
                         {{"curve",
                           {{"_0",
                             {{"sensor", "hottest"},
                              {"points", {{{"celsius", 45}, {"percent", 20}}, {{"celsius", 85}, {"percent", 100}}}},
                              {"hysteresis", 3}}}}}}}};
    DesktopSession session(Json{{"customProfiles", Json::array({curve})}, {"chosenProfileID", "warm"}});
    session.launch();
    if (!e2e::eventually([&] { return session.world().manual(0); }, 30s)) {
        std::fprintf(stderr, "bench_desktop: the curve did not take the fans\n%s", session.world().log().c_str());
        return 1;
    }
    session.world().ctl({"load", "60"});
    measure("a curve driving the fans (tray item only)", session, span, 5);
    return 0;
}
