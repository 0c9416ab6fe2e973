#pragma once
// A simulated machine inside a test process: the same model as `simmac serve`,
// no sockets, time moved only by the test (advance), and a log of every SMC
// command received, so that a test can assert which calls were made.
//
//   simmac::InProcessMachine machine("two-fan-laptop");  // installed for I/O Kit calls
//   machine.advance(5);
//   EXPECT_EQ(machine.count(simmac::smc::readKey), 0u);
//
// While it lives, the I/O Kit stand-in sends every SMC and HID call to it
// (iokit::useInProcess); destroying it removes it again. One at a time per process.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/iokit/IOKit.h"
#include "simmac/Machine.h"
#include "simmac/SmcRecord.h"

namespace simmac {

class InProcessMachine final : public iokit::InProcessSMC, public iokit::InProcessHID {
public:
    // A shipped table by name, or a table built by the test.
    explicit InProcessMachine(std::string_view tableName, bool callerIsRoot = true);
    explicit InProcessMachine(MachineTable table, bool callerIsRoot = true);
    ~InProcessMachine() override;
    InProcessMachine(const InProcessMachine&) = delete;
    InProcessMachine& operator=(const InProcessMachine&) = delete;

    // Whether this process counts as root for writes (reinstalls the machine).
    void setCallerIsRoot(bool callerIsRoot);

    void advance(double seconds);
    // Runs f on the machine under the lock, for reading or changing its state.
    template <typename F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(machine_);
    }

    std::vector<SmcCommand> commands() const;
    // How many commands with this command byte were received.
    std::size_t count(std::uint8_t command) const;
    void clearCommands();
    // How often the HID service list was asked for.
    std::size_t hidListCalls() const;

    kern_return_t call(const iokit::SMCRecord& input, iokit::SMCRecord& output, bool callerIsRoot) override;
    std::vector<iokit::HIDService> services() override;
    std::optional<std::string> product(iokit::HIDService service) override;
    std::optional<double> temperature(iokit::HIDService service) override;

private:
    mutable std::mutex mutex_;
    Machine machine_;
    std::size_t hidListCalls_ = 0;
};

}  // namespace simmac
