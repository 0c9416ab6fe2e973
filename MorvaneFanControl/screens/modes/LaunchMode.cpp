/*
 * Reads the launch mode from the command line, matching flags as whole arguments. The benchmark
 * loop's value goes through decimal, a strict parser that accepts only a complete decimal literal
 * before handing it to strtod.
 */
#include "MorvaneFanControl/screens/modes/LaunchMode.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace morvane::LaunchModes {
namespace {

// The argument after the first occurrence of flag, if there is one.
std::optional<std::string> valueAfter(const std::vector<std::string>& arguments, std::string_view flag) {
    auto found = std::find(arguments.begin(), arguments.end(), flag);
    // A flag that is the last argument has no value, so its mode is skipped.
    if (found == arguments.end() || std::next(found) == arguments.end()) return std::nullopt;
    return *std::next(found);
}

bool digitAt(std::string_view text, std::size_t at) {
    // The cast to unsigned char keeps std::isdigit defined for bytes above 127.
    return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
}

}  // namespace

std::optional<double> decimal(std::string_view text) {
    // sign? (digits (. digits?)? | . digits) (e sign? digits)?
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    bool mantissa = false;
    while (digitAt(text, at)) ++at, mantissa = true;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (digitAt(text, at)) ++at, mantissa = true;
    }
    // At least one digit is needed before or after the point: "5." and ".5" pass, while "." and
    // "e3" fail.
    if (!mantissa) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (!digitAt(text, at)) return std::nullopt;
        while (digitAt(text, at)) ++at;
    }
    if (at != text.size()) return std::nullopt;
    // strtod needs a terminated string, which a string_view does not promise; a literal too large,
    // such as "1e999", comes back as infinity.
    const std::string copy(text);
    return std::strtod(copy.c_str(), nullptr);
}

std::optional<LaunchMode> parse(const std::vector<std::string>& arguments) {
    if (auto folder = valueAfter(arguments, "--snapshots")) return SnapshotsMode{*folder};
    if (std::find(arguments.begin(), arguments.end(), "--bench") != arguments.end()) return BenchMode{};
    if (auto value = valueAfter(arguments, "--bench-loop"))
        return BenchLoopMode{decimal(*value).value_or(defaultLoopSeconds)};
    return std::nullopt;
}

}  // namespace morvane::LaunchModes
