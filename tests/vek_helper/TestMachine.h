#pragma once
// A simulated machine in the test process, installed as the SMC and HID
// services that the helper's code talks to, with a clock that the test moves.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Quellis/smc/SMCDecoder.h"
#include "Quellis/support/IsoDate.h"
#include "platform/iokit/IOKit.h"
#include "simmac/InProcessMachine.h"
#include "tests/support/ManualClock.h"
#include "vek_helper/FanController.h"

namespace vekhelpertest {

// Two fans of 1200...5000 rpm, one cpu key, one soc sensor, with or without "Ftst".
inline simmac::MachineTable twoFanTable(bool testKey = true) {
    Json table = {
        {"model", "Mac14,6"},
        {"processor", "Apple M2 Max"},
        {"osVersion", "14.5"},
        {"testKey", testKey},
        {"fans", Json::array({{{"minimum", 1200}, {"maximum", 5000}}, {{"minimum", 1200}, {"maximum", 5000}}})},
        {"temperatures", Json::array({{{"key", "Tp01"}, {"type", "flt "}, {"idle", 45}, {"full", 90}},
                                      {{"key", "TB0T"}, {"type", "flt "}, {"idle", 30}, {"full", 40}},
                                      {{"hid", "PMU tdie1"}, {"idle", 44}, {"full", 91}}})},
    };
    return simmac::MachineTable::fromJson(table, "test-two-fan");
}

// The in-process machine with the few looks and changes the tests need.
class TestMachine {
public:
    explicit TestMachine(simmac::MachineTable table) : machine(std::move(table)) {}

    // The key's value as the SMC holds it now; -1 when there is no number.
    double value(std::string_view key) {
        const auto held = machine.with([&](simmac::Machine& m) { return m.key(FourCC(key).raw); });
        if (!held) return -1;
        return SMCDecoder::decode(held->type, held->bytes).number().value_or(-1);
    }
    bool manual(int fan) { return value("F" + std::to_string(fan) + "Md") == 1; }
    double target(int fan) { return value("F" + std::to_string(fan) + "Tg"); }

    bool pin(const std::string& sensor, std::optional<double> celsius) {
        return machine.with([&](simmac::Machine& m) { return m.pin(sensor, celsius); });
    }
    bool takeBack(std::size_t fan) {
        return machine.with([&](simmac::Machine& m) { return m.takeBack(fan); });
    }
    void fail(std::string_view key, std::optional<std::uint8_t> result) {
        machine.with([&](simmac::Machine& m) { m.injectFailure(FourCC(key).raw, result); });
    }

    simmac::InProcessMachine machine;
};

// A controller over the machine with a clock and a log the test holds.
struct Harness {
    explicit Harness(simmac::MachineTable table = twoFanTable()) : machine(std::move(table)) {}

    std::unique_ptr<vek::FanController> controller(std::string clientCheck = "identifier") {
        return std::make_unique<vek::FanController>(std::move(clientCheck), clock,
                                                    [this](std::string_view line) { log.emplace_back(line); });
    }
    // Time passes: both clocks move.
    void advance(double seconds) { clock.advance(Seconds(seconds)); }
    // Someone sets the system clock: only the wall clock moves.
    void setClock(double seconds) {
        clock.set(clock.now() + std::chrono::duration_cast<Date::duration>(Seconds(seconds)));
    }

    TestMachine machine;
    testsupport::ManualClock clock{*IsoDate::parse("2026-03-01T12:00:00Z")};
    std::vector<std::string> log;
};

}  // namespace vekhelpertest
