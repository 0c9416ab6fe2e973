#pragma once
// Runs a program to its end with standard input from /dev/null and both output
// streams captured. No other descriptor of this process reaches it.

#include <optional>
#include <string>
#include <vector>

namespace admin {

struct ChildOutcome {
    // The exit status, or none when the program did not start or ended by a signal.
    std::optional<int> status;
    std::optional<int> signal;
    std::string output;
    std::string error;
    // Why the program could not be started; empty when it ran.
    std::string startFailure;
};

// arguments[0] is the program's path. The environment is this process's own.
ChildOutcome runChild(const std::vector<std::string>& arguments);

}  // namespace admin
