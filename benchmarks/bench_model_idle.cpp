// What the idle application core costs: the model started against a
// simulated machine (`simmac serve`) with no window or panel open, for 60 s
// (or the seconds given as the first argument). Prints the CPU time per
// minute, the main thread's wake-ups per second, the ticks, the SMC calls one
// tick makes and the resident memory. It measures; nothing is asserted.
//
//   build/default/benchmarks/bench_model_idle [seconds]

#include <stdlib.h>
#include <sys/resource.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/services/Notifier.h"
#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "simmac/InProcessMachine.h"
#include "tests/simmac/SimmacProcess.h"

namespace {

using namespace morvane;

struct SilentCenter final : NotificationCenter {
    void add(const std::string&, const std::string&, const std::string&) override {}
    void requestAuthorization(std::function<void(bool)> answer) override { answer(false); }
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// VmRSS of this process, in kB.
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

// SMC commands of one tick's read, as the model makes its readers.
double smcCallsPerTick() {
    simmac::InProcessMachine machine("two-fan-laptop");
    auto smc = std::make_shared<SMC>();
    FanReader fans(smc);
    SensorReader sensors(smc);
    sensors.setHidMaxAge(2.5);
    fans.fans();
    sensors.read();  // the key information is cached from here on
    machine.clearCommands();
    constexpr int ticks = 10;
    for (int tick = 0; tick < ticks; ++tick) {
        fans.fans();
        sensors.read();
    }
    return static_cast<double>(machine.commands().size()) / ticks;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 60.0;

    QTemporaryDir root;
    std::optional<simmac::test::SimmacServe> simmac;
    simmac.emplace(root.path().toStdString(), std::vector<std::string>{"--machine", "two-fan-laptop"});
    if (!simmac->ready()) {
        std::fprintf(stderr, "bench_model_idle: %s\n", simmac->whyNotReady().c_str());
        return 1;
    }
    setenv("SIMMAC_ROOT", root.path().toLocal8Bit().constData(), 1);

    Telemetry::Options telemetryOptions;
    telemetryOptions.firstFlush = std::chrono::hours(24);
    Telemetry telemetry(telemetryOptions);
    const auto defaults = std::filesystem::path(root.path().toStdString()) / "defaults.json";
    Notifier notifier(std::make_shared<SilentCenter>(), Clock::system(), std::make_unique<UserDefaults>(defaults),
                      telemetry);
    AppModel::Services services;
    services.settingsFile = std::filesystem::path(root.path().toStdString()) / "settings.json";
    services.userDefaults = defaults;
    services.telemetry = &telemetry;
    services.notifier = &notifier;
    HelperClient::Options helper;
    helper.machineRoot = root.path().toStdString();  // no helper installed: nothing is sent
    services.helper = std::make_shared<HelperClient>(helper);
    Updater::Options updater;
    updater.userDefaults = defaults;
    updater.firstCheck = std::chrono::hours(24);
    updater.telemetry = &telemetry;
    services.updater = std::make_shared<Updater>(updater);
    AppModel model(false, services);

    long wakeUps = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
    model.start();
    QTimer::singleShot(std::chrono::milliseconds(static_cast<long>(seconds * 1000)), &application,
                       &QCoreApplication::quit);
    const double cpuBefore = cpuSeconds();
    const long wakeUpsBefore = wakeUps;
    application.exec();
    const double cpu = cpuSeconds() - cpuBefore;
    const auto ticks = model.history().size();
    model.stop();
    simmac.reset();

    std::printf("idle model for %.0f s, no watcher, two-fan machine\n", seconds);
    std::printf("  CPU time per minute:   %.1f ms\n", cpu * 1000 * 60 / seconds);
    std::printf("  main-thread wake-ups:  %.2f per second\n", static_cast<double>(wakeUps - wakeUpsBefore) / seconds);
    std::printf("  ticks:                 %zu (every %.1f s)\n", ticks, model.timerInterval());
    std::printf("  SMC calls per tick:    %.1f\n", smcCallsPerTick());
    std::printf("  resident memory:       %.1f MB\n", static_cast<double>(residentKilobytes()) / 1024);
    return 0;
}
