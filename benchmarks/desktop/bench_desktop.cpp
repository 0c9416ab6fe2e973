// What the running system costs on a desktop session: the application from
// its bundle and the installed helper on the simulated two-fan laptop, on a
// private display with a tray host (the same session the desktop tests use).
// For each state it measures both processes over the same span and prints CPU
// time (the kernel's task clock of all their threads, as a share of one core),
// wake-ups per second (context switches of all their threads), resident
// memory, and the SMC calls and HID sensor requests per tick of that process,
// as the simulated machine counted them per client process (`simmac ctl
// calls`), and below that each live thread's CPU time and wake-ups by name. HID sensor
// requests are no SMC calls and are shown on their own.
//
//   bench_desktop [SECONDS] [--history-fill SECONDS]
//
// SECONDS per state, 60 unless given. The states: idle with only the tray
// item; the panel open; the main window on the overview; the same window with
// a full history; a curve driving the fans under load. The window's history
// takes a sample a second while it shows, so the full-history span starts
// once the window has been on the overview for the history's 600 samples;
// --history-fill shortens that wait (the figure is then of a part-filled
// history). Nothing traces or stops the measured processes during a span.
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/support/DesktopSession.h"

namespace {

using namespace std::chrono_literals;
using e2e::DesktopSession;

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

std::set<pid_t> threadsOf(pid_t pid) {
    std::set<pid_t> threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
        threads.insert(static_cast<pid_t>(std::atoi(task.path().filename().c_str())));
    return threads;
}

// The context switches of the threads alive now, from /proc/<pid>/task/*/status.
// /proc keeps them per thread only: a thread that ends takes its count with it.
long long liveThreadSwitches(pid_t pid) {
    long long switches = 0;
    for (const pid_t thread : threadsOf(pid)) {
        const std::string status =
            slurp("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/status");
        switches += field(status, "voluntary_ctxt_switches:") + field(status, "nonvoluntary_ctxt_switches:");
    }
    return switches;
}

// What the kernel counts for every thread of a process from now on, threads
// that start or end meanwhile included: a software counter (context switches,
// or the CPU time in nanoseconds) on each thread there now, inherited by the
// threads each one starts; a thread that ends adds its count to its parent's
// counter, and a counter of a thread that ended keeps its count. The kernel
// bumps the counters as it switches: nothing wakes the process. Where they
// cannot be had (no perf events, not allowed), exact() says so and the caller
// falls back on /proc.
class ThreadCounter {
public:
    ThreadCounter(pid_t pid, std::uint64_t event) {
        // A thread that starts while the counters are being opened, from a
        // thread that had none yet, would go uncounted: open them again then.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const auto before = threadsOf(pid);
            if (!open(before, event)) break;
            const auto after = threadsOf(pid);
            if (std::includes(before.begin(), before.end(), after.begin(), after.end())) return;
            close();
        }
        close();
    }
    ~ThreadCounter() { close(); }
    ThreadCounter(const ThreadCounter&) = delete;
    ThreadCounter& operator=(const ThreadCounter&) = delete;

    bool exact() const { return !counters_.empty(); }
    long long count() const {
        long long total = 0;
        for (const int counter : counters_) {
            std::uint64_t value = 0;
            if (::read(counter, &value, sizeof value) == static_cast<ssize_t>(sizeof value))
                total += static_cast<long long>(value);
        }
        return total;
    }

private:
    bool open(const std::set<pid_t>& threads, std::uint64_t event) {
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_SOFTWARE;
        attr.config = event;
        attr.inherit = 1;
        for (const pid_t thread : threads) {
            const long counter = ::syscall(SYS_perf_event_open, &attr, thread, -1, -1, PERF_FLAG_FD_CLOEXEC);
            // A thread that ended since the listing has nothing left to count.
            if (counter < 0 && errno == ESRCH) continue;
            if (counter < 0) return false;
            counters_.push_back(static_cast<int>(counter));
        }
        return !counters_.empty();
    }
    void close() {
        for (const int counter : counters_) ::close(counter);
        counters_.clear();
    }

    std::vector<int> counters_;
};

// The context switches of every thread of a process from now on (see
// ThreadCounter). It counts the same switches as voluntary_ctxt_switches +
// nonvoluntary_ctxt_switches in /proc; without the kernel's counters the live
// threads' sum from /proc stands in, and the figure says so.
class SwitchCounter {
public:
    explicit SwitchCounter(pid_t pid)
        : pid_(pid), counter_(pid, PERF_COUNT_SW_CONTEXT_SWITCHES), proc_(exact() ? 0 : liveThreadSwitches(pid)) {}

    bool exact() const { return counter_.exact(); }
    long long count() const { return exact() ? counter_.count() : liveThreadSwitches(pid_) - proc_; }

private:
    pid_t pid_;
    ThreadCounter counter_;
    long long proc_;
};

// CPU time of the whole process, ended threads included (utime and stime of
// /proc/<pid>/stat, the 14th and 15th fields, after the command in parentheses).
double cpuSeconds(pid_t pid) {
    const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) rest >> skip;
    long long user = 0, system = 0;
    rest >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long long residentKiB(pid_t pid) { return field(slurp("/proc/" + std::to_string(pid) + "/status"), "VmRSS:"); }

struct Calls {
    long long smc = 0;
    long long hid = 0;
};

// What the machine has served so far, per client process.
std::map<pid_t, Calls> machineCalls(e2e::HelperWorld& world) {
    std::map<pid_t, Calls> calls;
    const auto result = world.ctl({"calls"});
    if (result.status != 0) return calls;
    for (const auto& entry : Json::parse(result.output))
        calls[entry.at("pid").get<pid_t>()] = {entry.at("smc").get<long long>(), entry.at("hid").get<long long>()};
    return calls;
}

// The CPU time of every thread of a process from now on, in nanoseconds from
// the kernel's task clock (see ThreadCounter); without it, the clock ticks of
// /proc/<pid>/stat stand in, and the figure says so.
class CpuClock {
public:
    explicit CpuClock(pid_t pid) : pid_(pid), counter_(pid, PERF_COUNT_SW_TASK_CLOCK), proc_(cpuSeconds(pid)) {}

    bool exact() const { return counter_.exact(); }
    double seconds() const { return exact() ? static_cast<double>(counter_.count()) / 1e9 : cpuSeconds(pid_) - proc_; }

private:
    pid_t pid_;
    ThreadCounter counter_;
    double proc_;
};

// What one live thread has done so far: its name (/proc/<pid>/task/<tid>/comm),
// its context switches (status) and its time on a CPU in nanoseconds (the
// first field of schedstat, the scheduler's own count). A thread that ended
// takes its counts with it.
struct ThreadTally {
    std::string name;
    long long switches = 0;
    long long cpuNanoseconds = 0;
};

std::map<pid_t, ThreadTally> threadTallies(pid_t pid) {
    std::map<pid_t, ThreadTally> threads;
    for (const pid_t thread : threadsOf(pid)) {
        const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread);
        std::string name = slurp(task + "/comm");
        while (!name.empty() && name.back() == '\n') name.pop_back();
        const std::string status = slurp(task + "/status");
        threads[thread] = {name,
                           field(status, "voluntary_ctxt_switches:") + field(status, "nonvoluntary_ctxt_switches:"),
                           std::atoll(slurp(task + "/schedstat").c_str())};
    }
    return threads;
}

struct Span {
    std::unique_ptr<CpuClock> cpu;
    std::unique_ptr<SwitchCounter> switches;
    std::map<pid_t, ThreadTally> threads;
};

Span startSpan(pid_t pid) {
    return {std::make_unique<CpuClock>(pid), std::make_unique<SwitchCounter>(pid), threadTallies(pid)};
}

// One line per live thread name, the most CPU first: its share of one core and
// its wake-ups per second over the span. Threads of one name are added up.
void reportThreads(pid_t pid, const Span& span, double seconds) {
    std::map<std::string, ThreadTally> byName;
    for (const auto& [thread, now] : threadTallies(pid)) {
        const auto before = span.threads.find(thread);
        const bool known = before != span.threads.end();
        auto& sum = byName[now.name];
        sum.switches += now.switches - (known ? before->second.switches : 0);
        sum.cpuNanoseconds += now.cpuNanoseconds - (known ? before->second.cpuNanoseconds : 0);
    }
    std::vector<std::pair<ThreadTally, std::string>> sorted;
    for (const auto& [name, tally] : byName) {
        if (tally.switches > 0 || tally.cpuNanoseconds > 0) sorted.emplace_back(tally, name);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first.cpuNanoseconds > b.first.cpuNanoseconds; });
    for (const auto& [tally, name] : sorted) {
        std::printf("    wątek %-16s CPU %6.3f %% rdzenia   pobudki %6.2f /s\n", name.c_str(),
                    100.0 * static_cast<double>(tally.cpuNanoseconds) / 1e9 / seconds,
                    static_cast<double>(tally.switches) / seconds);
    }
}

void report(const char* who, pid_t pid, const Span& span, const Calls& before, const Calls& after, double seconds,
            double tick) {
    const double ticks = seconds / tick;
    std::printf(
        "  %-12s CPU %6.3f %% of a core%s   wake-ups %6.2f /s%s   resident %6.1f MB   per %.0f s tick: SMC %5.1f   HID "
        "%4.1f\n",
        who, 100.0 * span.cpu->seconds() / seconds, span.cpu->exact() ? "" : " (10 ms steps)",
        static_cast<double>(span.switches->count()) / seconds, span.switches->exact() ? "" : " (live threads only)",
        static_cast<double>(residentKiB(pid)) / 1024.0, tick, static_cast<double>(after.smc - before.smc) / ticks,
        static_cast<double>(after.hid - before.hid) / ticks);
    if (span.threads.size() > 1) reportThreads(pid, span, seconds);
}

void measure(const char* state, DesktopSession& session, std::chrono::seconds span, double appTick) {
    const auto helper = session.world().recordedPid("dev.morvane.fancontrol.helper.pid");
    if (!helper) {
        std::printf("%s: no helper\n", state);
        return;
    }
    const pid_t app = session.app().pid();
    auto callsBefore = machineCalls(session.world());
    const Span appSpan = startSpan(app), helperSpan = startSpan(*helper);
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    auto callsAfter = machineCalls(session.world());
    std::printf("%s (%.0f s)\n", state, seconds);
    report("application", app, appSpan, callsBefore[app], callsAfter[app], seconds, appTick);
    report("helper", *helper, helperSpan, callsBefore[*helper], callsAfter[*helper], seconds, 2);
    std::fflush(stdout);
}

// The four states of a session with the default settings; 0 when measured.
int measureWindows(std::chrono::seconds span, std::chrono::seconds historyFill) {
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
    const auto opened = std::chrono::steady_clock::now();
    measure("main window on the overview", session, span, 1);

    // A sample a second from the window's opening on, up to the history's 600.
    std::this_thread::sleep_until(opened + historyFill);
    measure("main window on the overview, full history", session, span, 1);
    return 0;
}

// A session whose chosen profile is a curve that drives the fans; 0 when measured.
int measureCurve(std::chrono::seconds span) {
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
    measure("a curve driving the fans (tray item only)", session, span, 2);
    return 0;
}

// A session that throws while it comes up or is looked at (a program of the
// desktop that did not answer in time on a loaded machine) is made again once.
int twice(const char* what, const std::function<int()>& sessionWork) {
    for (int attempt = 1;; ++attempt) {
        try {
            return sessionWork();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "bench_desktop: %s: %s%s\n", what, error.what(),
                         attempt == 1 ? " (trying a new session)" : "");
            if (attempt == 2) return 1;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::chrono::seconds span(60);
    // 600 samples a second apart, and some seconds for the window to come up.
    std::chrono::seconds historyFill(610);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--history-fill" && i + 1 < argc) {
            historyFill = std::chrono::seconds(std::max(0, std::atoi(argv[++i])));
        } else {
            span = std::chrono::seconds(std::max(1, std::atoi(argv[i])));
        }
    }
    if (twice("windows", [&] { return measureWindows(span, historyFill); }) != 0) return 1;
    return twice("curve", [&] { return measureCurve(span); });
}
