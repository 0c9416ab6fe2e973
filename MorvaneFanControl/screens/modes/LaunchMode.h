#pragma once
// The command-line modes the application can run instead of launching:
// screenshots into a folder, the benchmarks, or the benchmark loop.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvane {

struct SnapshotsMode {
    std::filesystem::path folder;
    bool operator==(const SnapshotsMode&) const = default;
};
struct BenchMode {
    bool operator==(const BenchMode&) const = default;
};
struct BenchLoopMode {
    double seconds = 10;
    bool operator==(const BenchLoopMode&) const = default;
};

using LaunchMode = std::variant<SnapshotsMode, BenchMode, BenchLoopMode>;

namespace LaunchModes {

// The seconds of the benchmark loop when its value is no number.
inline constexpr double defaultLoopSeconds = 10;

// The mode the arguments ask for (the program path first), tested in this
// order: "--snapshots" followed by a folder, "--bench" anywhere, "--bench-loop"
// followed by a value. A mode whose value is missing is skipped; none means
// the application launches normally. Comparisons are exact.
std::optional<LaunchMode> parse(const std::vector<std::string>& arguments);

// A whole text read as a decimal number ("3", "-2.5", "1e3"); none for
// anything else, leading or trailing blanks included.
std::optional<double> decimal(std::string_view text);

}  // namespace LaunchModes
}  // namespace morvane
