#pragma once
// System power of the simulated machine: a registered client hears that the
// system may or will sleep and has woken, and must allow every sleep it is asked
// about (see EventStream.h for the wire and the message values).

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/events/EventStream.h"

namespace power {

using events::messageCanSystemSleep;
using events::messageSystemHasPoweredOn;
using events::messageSystemWillPowerOn;
using events::messageSystemWillSleep;

class SystemPowerClient {
public:
    // messageType is one of the message values; argument names the power change
    // for allowPowerChange (it is 0 for the messages that need no answer).
    using Callback = std::function<void(std::uint32_t messageType, std::intptr_t argument)>;

    // Registers with the machine; none when no machine answers. Once this
    // returns, every sleep of the machine waits for this client.
    // Messages that were skipped go to malformed (see EventStream.h).
    static std::optional<SystemPowerClient> registerForSystemPower(Callback callback,
                                                                   events::EventStream::Malformed malformed = {});

    int fd() const { return stream_.fd(); }
    // Reads what arrived and calls the callback for each message; false once
    // the machine went away.
    bool readAvailable();
    // Allows the power change the callback was told of; false when the machine went away.
    bool allowPowerChange(std::intptr_t argument);

private:
    explicit SystemPowerClient(Callback callback) : callback_(std::move(callback)) {}
    void handle(const Json& message);

    events::EventStream stream_;
    Callback callback_;
};

}  // namespace power
