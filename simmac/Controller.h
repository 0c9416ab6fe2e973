#pragma once
// The control commands of `simmac ctl` that act on the machine at once or
// report on it, with their argument checks and short answers. Changes others
// must hear of (power, applications) go out through the sink. Sleep and wake
// take the system-power clients' answers and are run by the event hub.

#include <optional>
#include <string>
#include <vector>

#include "simmac/ClientCalls.h"
#include "simmac/Machine.h"

namespace simmac {

class ControlSink {
public:
    virtual ~ControlSink() = default;
    virtual void powerChanged() = 0;
    virtual void launched(const RunningApplication& app) = 0;
    virtual void terminated(const RunningApplication& app) = 0;
};

struct ControlReply {
    bool ok = false;
    std::string text;  // the answer, or the error message

    static ControlReply success(std::string text) { return {true, std::move(text)}; }
    static ControlReply failure(std::string text) { return {false, std::move(text)}; }
};

class Controller {
public:
    Controller(Machine& machine, ControlSink& sink, const ClientCalls& calls)
        : machine_(machine), sink_(sink), calls_(calls) {}

    // True for commands that only look ("state", "read", "calls"): anyone may run them.
    static bool isReadOnly(const std::vector<std::string>& args);
    // Runs one command; none when it is not one of the commands run here
    // (sleep, wake, or an unknown word).
    std::optional<ControlReply> run(const std::vector<std::string>& args);

private:
    Machine& machine_;
    ControlSink& sink_;
    const ClientCalls& calls_;
};

// The usage text listing every command.
std::string controlUsage();

}  // namespace simmac
