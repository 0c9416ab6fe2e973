#include "platform/admin/AdminRunner.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/admin/AppleScriptSource.h"
#include "platform/admin/RunChild.h"

namespace admin {

namespace {

// Under the elevator the command's own exit status is printed after its output
// as a last line of its own, so that it cannot be taken for the elevator's
// statuses 126 and 127 (a command that is not executable, or not found, exits
// with those too).
constexpr const char* statusWrapper = "/bin/sh -c \"$1\"; status=$?; printf '\\n%d' \"$status\"; exit 0";
constexpr int dismissedStatus = 126;

std::string withoutFinalLineFeeds(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string describeFailure(const std::string& standardError, const std::string& what) {
    const std::string error = withoutFinalLineFeeds(standardError);
    return error.empty() ? what : error + " (" + what + ")";
}

// The outcome of the command itself, run directly or unwrapped from the elevator.
Result commandResult(std::optional<int> status, std::optional<int> signal, std::string output,
                     const std::string& standardError) {
    if (status == 0) return {true, withoutFinalLineFeeds(std::move(output))};
    if (signal) return {false, describeFailure(standardError, "terminated by signal " + std::to_string(*signal))};
    return {false, describeFailure(standardError, "exit status " + std::to_string(status.value_or(-1)))};
}

Result runDirectly(const std::string& command) {
    const ChildOutcome outcome = runChild({"/bin/sh", "-c", command});
    if (!outcome.startFailure.empty()) return {false, outcome.startFailure};
    return commandResult(outcome.status, outcome.signal, outcome.output, outcome.error);
}

Result runElevated(const std::string& command, const Runner& runner) {
    std::vector<std::string> arguments{runner.elevator.string(), "/usr/bin/env"};
    if (const char* root = std::getenv("SIMMAC_ROOT"); root && *root)
        arguments.push_back(std::string("SIMMAC_ROOT=") + root);
    arguments.insert(arguments.end(), {"/bin/sh", "-c", statusWrapper, "sh", command});

    const ChildOutcome outcome = runChild(arguments);
    if (!outcome.startFailure.empty()) return {false, outcome.startFailure};
    if (outcome.status == dismissedStatus) return {false, std::string(userCancelledMessage)};
    if (outcome.status != 0) return commandResult(outcome.status, outcome.signal, outcome.output, outcome.error);

    // The wrapper ran: its last line is the command's exit status.
    const std::size_t lineFeed = outcome.output.rfind('\n');
    const std::string last = lineFeed == std::string::npos ? "" : outcome.output.substr(lineFeed + 1);
    char* end = nullptr;
    const long status = std::strtol(last.c_str(), &end, 10);
    if (last.empty() || *end != '\0')
        return {false, describeFailure(outcome.error, "the elevated command gave no exit status")};
    return commandResult(static_cast<int>(status), std::nullopt, outcome.output.substr(0, lineFeed), outcome.error);
}

}  // namespace

Result runAppleScript(std::string_view source) { return runAppleScript(source, Runner{}); }

Result runAppleScript(std::string_view source, const Runner& runner) {
    auto parsed = parseShellScript(source);
    if (auto* error = std::get_if<SyntaxError>(&parsed)) return {false, error->message};
    const std::string& command = std::get<ShellScript>(parsed).command;
    // The prompt has no place in the elevator's own dialog, which names the program it runs.
    if (runner.directWhenRoot && ::geteuid() == 0) return runDirectly(command);
    return runElevated(command, runner);
}

}  // namespace admin
