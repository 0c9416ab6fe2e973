/*
 * Table-driven checks of how LaunchModes::parse turns the argument list into a launch mode, and of
 * how LaunchModes::decimal reads a number. Each row gives a case name, the arguments with the
 * program path first, and the expected mode, where nullopt stands for an ordinary launch. The rows
 * fix the precedence: --snapshots with a folder wins over --bench, and --bench wins over
 * --bench-loop, wherever each one stands. A flag with nothing after it gives no mode, and a loop
 * count that decimal rejects falls back to 10.
 */
#include <gtest/gtest.h>

#include "MorvaneFanControl/screens/modes/LaunchMode.h"

namespace morvane {
namespace {

// The name serves as the failure message and, with its symbols replaced, as the generated test
// name.
struct ModeCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<LaunchMode> expected;
};

class LaunchModeParse : public testing::TestWithParam<ModeCase> {};

TEST_P(LaunchModeParse, PicksTheModeInOrder) {
    const auto& c = GetParam();
    EXPECT_EQ(LaunchModes::parse(c.arguments), c.expected) << c.name;
}

// Stands first in every row, as the program path does in a real launch.
const std::string app = "/x/Morvane Fan Control.app/Contents/MacOS/MorvaneFanControl";

INSTANTIATE_TEST_SUITE_P(
    Table, LaunchModeParse,
    testing::Values(
        ModeCase{"no arguments", {app}, std::nullopt},
        ModeCase{"snapshots with a folder", {app, "--snapshots", "/tmp/shots"}, SnapshotsMode{"/tmp/shots"}},
        ModeCase{"snapshots last launches", {app, "--snapshots"}, std::nullopt},
        ModeCase{"snapshots last falls through to bench", {app, "--bench", "--snapshots"}, BenchMode{}},
        ModeCase{"first snapshots wins", {app, "--snapshots", "a", "--snapshots", "b"}, SnapshotsMode{"a"}},
        ModeCase{"a flag after snapshots is its folder", {app, "--snapshots", "--bench"}, SnapshotsMode{"--bench"}},
        ModeCase{"bench anywhere", {app, "-x", "--bench", "y"}, BenchMode{}},
        ModeCase{"bench-loop is not bench", {app, "--bench-loop", "3"}, BenchLoopMode{3}},
        ModeCase{"bench is case-sensitive", {app, "--Bench"}, std::nullopt},
        ModeCase{"bench-loop fraction", {app, "--bench-loop", "2.5"}, BenchLoopMode{2.5}},
        ModeCase{"bench-loop word gives 10", {app, "--bench-loop", "x"}, BenchLoopMode{10}},
        ModeCase{"bench-loop leading blank gives 10", {app, "--bench-loop", " 3"}, BenchLoopMode{10}},
        ModeCase{"bench-loop trailing text gives 10", {app, "--bench-loop", "3s"}, BenchLoopMode{10}},
        ModeCase{"bench-loop last launches", {app, "--bench-loop"}, std::nullopt},
        ModeCase{"snapshots and bench run the snapshots", {app, "--bench", "--snapshots", "out"}, SnapshotsMode{"out"}},
        ModeCase{"bench before bench-loop", {app, "--bench-loop", "3", "--bench"}, BenchMode{}}),
    [](const testing::TestParamInfo<ModeCase>& test) {
        // Test names may hold only letters, digits and underscores, so each other character
        // becomes '_'. For example, "bench-loop fraction" becomes "bench_loop_fraction".
        std::string name = test.param.name;
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// A sign, a leading or trailing dot and an exponent are accepted, but only when the whole text is
// the number.
TEST(LaunchModeDecimal, ReadsWholeDecimalTextsOnly) {
    EXPECT_EQ(LaunchModes::decimal("3"), 3.0);
    EXPECT_EQ(LaunchModes::decimal("-0.5"), -0.5);
    EXPECT_EQ(LaunchModes::decimal("+1e2"), 100.0);
    EXPECT_EQ(LaunchModes::decimal(".25"), 0.25);
    EXPECT_EQ(LaunchModes::decimal("4."), 4.0);
    // Each of these gives nullopt: blanks, a lone sign or dot, an exponent without digits, hex,
    // inf and nan, trailing text, a decimal comma, and an exponent without a mantissa.
    for (const char* bad : {"", " ", "-", ".", "1e", "0x10", "inf", "nan", "3 ", "1,5", "e3"})
        EXPECT_EQ(LaunchModes::decimal(bad), std::nullopt) << '"' << bad << '"';
}

}  // namespace
}  // namespace morvane
