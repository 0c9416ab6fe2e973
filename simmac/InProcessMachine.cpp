/*
 * Wraps one Machine so the in-process I/O Kit hooks reach it. The constructors switch on command
 * recording and register this object as both the SMC and the HID handler. The destructor
 * unregisters it. Every public method and every hook takes the same mutex before touching the
 * machine, so test code and calls arriving through iokit run one at a time. services() also counts
 * how often the HID list was fetched, which hidListCalls() reports.
 */
#include "simmac/InProcessMachine.h"

#include <algorithm>

namespace simmac {

InProcessMachine::InProcessMachine(std::string_view tableName, bool callerIsRoot)
    : InProcessMachine(MachineTable::named(tableName), callerIsRoot) {}

// Recording is on from the start, so commands() holds every SMC call made through the hooks since
// construction or the last clearCommands().
InProcessMachine::InProcessMachine(MachineTable table, bool callerIsRoot) : machine_(std::move(table)) {
    machine_.setRecording(true);
    iokit::useInProcess(this, this, callerIsRoot);
}

InProcessMachine::~InProcessMachine() { iokit::useInProcess(nullptr, nullptr); }

// Registers the same object again with the new flag. The root flag is kept by the iokit layer and
// passed back into call(), not stored here.
void InProcessMachine::setCallerIsRoot(bool callerIsRoot) { iokit::useInProcess(this, this, callerIsRoot); }

void InProcessMachine::advance(double seconds) {
    std::lock_guard lock(mutex_);
    machine_.advance(seconds);
}

std::vector<SmcCommand> InProcessMachine::commands() const {
    std::lock_guard lock(mutex_);
    return machine_.commands();
}

std::size_t InProcessMachine::count(std::uint8_t command) const {
    std::lock_guard lock(mutex_);
    const auto& commands = machine_.commands();
    // Counts under the lock rather than calling commands(), so no copy of the log is made.
    // Example: two readKey calls and one keyInfo give count(smc::readKey) == 2.
    return static_cast<std::size_t>(
        std::count_if(commands.begin(), commands.end(), [&](const SmcCommand& c) { return c.command == command; }));
}

void InProcessMachine::clearCommands() {
    std::lock_guard lock(mutex_);
    machine_.clearCommands();
}

std::size_t InProcessMachine::hidListCalls() const {
    std::lock_guard lock(mutex_);
    return hidListCalls_;
}

kern_return_t InProcessMachine::call(const iokit::SMCRecord& input, iokit::SMCRecord& output, bool callerIsRoot) {
    std::lock_guard lock(mutex_);
    return machine_.smcCall(input, output, callerIsRoot);
}

std::vector<iokit::HIDService> InProcessMachine::services() {
    std::lock_guard lock(mutex_);
    // Counted before the list is built, so each fetch counts even when the machine has no HID
    // sensors.
    ++hidListCalls_;
    return machine_.hidServices();
}

std::optional<std::string> InProcessMachine::product(iokit::HIDService service) {
    std::lock_guard lock(mutex_);
    return machine_.hidProduct(service);
}

std::optional<double> InProcessMachine::temperature(iokit::HIDService service) {
    std::lock_guard lock(mutex_);
    return machine_.hidTemperature(service);
}

}  // namespace simmac
