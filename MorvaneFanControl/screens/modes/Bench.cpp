/*
 * Times the application's own work for the benchmark modes. timed runs a task a fixed number of
 * times and divides the process's CPU time (from getrusage) and the steady clock's elapsed time by
 * that count. reads times sensor and fan reading through one shared SMC connection. measure shows
 * a view off screen and times rounds of event-loop turns, pending layout and painting, with or
 * without rendering into a bitmap.
 */
#include "MorvaneFanControl/screens/modes/Bench.h"

#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>

#include "Quellis/sensors/FanReader.h"
#include "Quellis/sensors/HIDThermal.h"
#include "Quellis/sensors/SensorReader.h"
#include "Quellis/smc/SMC.h"

namespace morvane::Bench {
namespace {

constexpr int readRounds = 30;
constexpr int warmUpRounds = 5;
constexpr int measuredRounds = 40;
constexpr QSize measuredSize(1100, 1000);

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// CPU and wall-clock milliseconds per call of work, over rounds calls.
template <class Work>
ModeLines::Timing timed(int rounds, Work&& work) {
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) work();
    const double cpu = cpuSeconds() - cpuBefore;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    // Per-call milliseconds: 30 rounds costing 0.06 s of CPU give 2 ms.
    return {cpu * 1000 / rounds, wall.count() * 1000 / rounds};
}

// Turns the event loop until 10 ms have passed.
void runEventLoopBriefly() {
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(10), &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void reads() {
    std::shared_ptr<const SMC> smc;
    try {
        // Without an SMC connection only the one line saying so is printed.
        smc = std::make_shared<const SMC>();
    } catch (const SMCError&) {
        ModeLines::print(ModeLines::noSmc());
        return;
    }
    FanReader fanReader(smc);
    SensorReader sensorReader(smc);
    // One read of each happens before any timing, and the sensor count comes from this first read.
    fanReader.fans();
    const auto sensors = static_cast<std::int64_t>(sensorReader.read().readings.size());

    auto everything = [&] {
        fanReader.fans();
        sensorReader.read();
    };
    // Order matters: only the timing after setHidMaxAge reads HID values from the reader's cache,
    // so that figure stands for SMC and fans alone.
    const ModeLines::Timing all = timed(readRounds, everything);
    const ModeLines::Timing hid = timed(readRounds, [] { HIDThermal::read(SensorReader::hidSlots); });
    sensorReader.setHidMaxAge(3600);  // from here on the HID values come from the reader's cache
    const ModeLines::Timing smcWithFans = timed(readRounds, everything);

    ModeLines::print(ModeLines::reads(all, sensors));
    ModeLines::print(ModeLines::readsParts(hid, smcWithFans));
}

ModeLines::Refresh measure(QWidget& view, const std::function<void(int)>& tick, std::optional<Date> until,
                           const Clock& clock) {
    view.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    view.setAttribute(Qt::WA_ShowWithoutActivating);
    view.setFixedSize(measuredSize);
    // Placed far off the visible desktop and shown without activation, so the run neither shows
    // nor takes focus.
    view.move(-10000, -10000);
    view.show();

    ModeLines::Refresh result;
    // Sized in device pixels, so at a ratio of 2 the bitmap is 2200 × 2000; the ratio set on it
    // lets render draw in logical coordinates.
    QImage bitmap(measuredSize * view.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    // If the bitmap cannot be allocated no round runs and both results stay zero.
    if (!bitmap.isNull()) {
        bitmap.setDevicePixelRatio(view.devicePixelRatioF());
        auto round = [&](int number, bool draw) {
            if (tick) tick(number);
            runEventLoopBriefly();
            QCoreApplication::sendPostedEvents();  // layout and repaint requests still pending
            if (draw) view.render(&bitmap);
        };
        // Round numbers carry on across phases: warm-up is 1 to 5, the rounds without the bitmap 6
        // to 45, and those with it 46 to 85.
        int number = 1;
        for (; number <= warmUpRounds; ++number) round(number, true);
        if (!until) {
            const double updateStart = cpuSeconds();
            for (int n = 0; n < measuredRounds; ++n) round(number++, false);
            const double update = cpuSeconds() - updateStart;
            const double drawnStart = cpuSeconds();
            for (int n = 0; n < measuredRounds; ++n) round(number++, true);
            const double drawn = cpuSeconds() - drawnStart;
            // CPU milliseconds per round: 40 rounds costing 0.2 s give 5 ms.
            result = {update * 1000 / measuredRounds, drawn * 1000 / measuredRounds};
        } else {
            while (clock.now() < *until) round(number++, false);
        }
    }
    view.hide();
    return result;
}

}  // namespace morvane::Bench
