// What one tick's read of the hardware costs: every fan and every temperature
// of the two-fan machine, with the SMC calls it issues, against the machine in
// this process and over the simulated machine's socket; beside it the floor
// that the socket sets, a bare 80-byte round trip on a Unix socket.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Quellis/sensors/FanReader.h"
#include "Quellis/sensors/HIDThermal.h"
#include "Quellis/sensors/SensorReader.h"
#include "simmac/InProcessMachine.h"
#include "tests/simmac/SimmacProcess.h"

namespace {

constexpr const char* machineName = "two-fan-laptop";

// One tick: the fans, then the temperatures (the HID list fresh unless hidMaxAge says otherwise).
struct Readers {
    explicit Readers(double hidMaxAge) : smc(std::make_shared<SMC>()), fans(smc), sensors(smc) {
        sensors.setHidMaxAge(hidMaxAge);
    }
    std::size_t read() {
        const auto fanStates = fans.fans();
        const auto snapshot = sensors.read();
        benchmark::DoNotOptimize(fanStates.data());
        benchmark::DoNotOptimize(snapshot.readings.data());
        return fanStates.size() + snapshot.readings.size();
    }

    std::shared_ptr<SMC> smc;
    FanReader fans;
    SensorReader sensors;
};

void FullReadInProcess(benchmark::State& state) {
    simmac::InProcessMachine machine(machineName);
    Readers readers(static_cast<double>(state.range(0)) / 10);
    readers.read();  // the first read learns the fans' key information
    machine.clearCommands();
    const auto hidBefore = machine.hidListCalls();
    std::size_t values = 0;
    for (auto _ : state) values = readers.read();
    const auto reads = static_cast<double>(state.iterations());
    state.counters["smc_calls_per_read"] = static_cast<double>(machine.commands().size()) / reads;
    state.counters["hid_lists_per_read"] = static_cast<double>(machine.hidListCalls() - hidBefore) / reads;
    state.counters["values"] = static_cast<double>(values);
}
// The argument is hidMaxAge in tenths of a second: 0 as the helper reads, 25 as the application.
BENCHMARK(FullReadInProcess)->Arg(0)->Arg(25)->Unit(benchmark::kMicrosecond);

// `simmac serve` on a private root, for the length of one benchmark.
class ServedMachine {
public:
    ServedMachine() : serve_(root_.path(), {"--machine", machineName}) {
        ready_ = serve_.ready();
        if (!ready_) std::fprintf(stderr, "bench_smc_read: %s\n", serve_.whyNotReady().c_str());
        setenv("SIMMAC_ROOT", root_.path().c_str(), 1);
        iokit::useInProcess(nullptr, nullptr);
    }
    bool ready() const { return ready_; }

private:
    simmac::test::TempRoot root_;
    simmac::test::SimmacServe serve_;
    bool ready_ = false;
};

void FullReadOverTheSocket(benchmark::State& state) {
    ServedMachine served;
    if (!served.ready()) {
        state.SkipWithError("simmac serve did not answer");
        return;
    }
    // The HID connection of this process may still point at the machine of
    // the benchmark before; its first call finds that out and reconnects.
    HIDThermal::read(256);
    Readers readers(static_cast<double>(state.range(0)) / 10);
    readers.read();
    std::size_t values = 0;
    for (auto _ : state) values = readers.read();
    state.counters["values"] = static_cast<double>(values);
}
BENCHMARK(FullReadOverTheSocket)->Arg(0)->Arg(25)->Unit(benchmark::kMicrosecond);

// The floor under every SMC call over the socket: 80 bytes out, 80 bytes back,
// to a thread that echoes them.
void BareSocketRoundTrip(benchmark::State& state) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
        state.SkipWithError("socketpair failed");
        return;
    }
    std::thread echo([fd = pair[1]] {
        std::array<char, 80> record;
        for (;;) {
            std::size_t got = 0;
            while (got < record.size()) {
                const auto n = read(fd, record.data() + got, record.size() - got);
                if (n <= 0) return;
                got += static_cast<std::size_t>(n);
            }
            if (write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) return;
        }
    });
    std::array<char, 80> record{};
    for (auto _ : state) {
        if (write(pair[0], record.data(), record.size()) != static_cast<ssize_t>(record.size())) break;
        std::size_t got = 0;
        while (got < record.size()) {
            const auto n = read(pair[0], record.data() + got, record.size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
    }
    shutdown(pair[0], SHUT_RDWR);
    close(pair[0]);
    echo.join();
    close(pair[1]);
}
BENCHMARK(BareSocketRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
