/*
 * Connects a SystemPowerClient to the machine's "system" event stream and turns each such message
 * into a callback carrying the message value and an argument for allowPowerChange. Messages handed
 * over by watch during registration and messages read later by readAvailable both go through
 * handle. Answers go back as an "allow" operation on the same stream.
 */
#include "platform/power/SystemPower.h"

namespace power {

std::optional<SystemPowerClient> SystemPowerClient::registerForSystemPower(Callback callback,
                                                                           events::EventStream::Malformed malformed) {
    SystemPowerClient client(std::move(callback));
    // The stream is moved into the client only after watch succeeds; when no machine answers,
    // nothing is returned.
    auto stream = events::EventStream::watch(
        {"system"}, [&](const Json& message) { client.handle(message); }, std::move(malformed));
    if (!stream) return std::nullopt;
    client.stream_ = std::move(*stream);
    return client;
}

bool SystemPowerClient::readAvailable() {
    return stream_.readAvailable([this](const Json& message) { handle(message); });
}

bool SystemPowerClient::allowPowerChange(std::intptr_t argument) {
    return stream_.send({{"op", "allow"}, {"id", static_cast<std::int64_t>(argument)}});
}

void SystemPowerClient::handle(const Json& message) {
    if (events::eventName(message) != "system" || !callback_) return;
    const auto type = JsonRead::integer(JsonRead::required(message, "message"), "message");
    // The value must fit the callback's 32-bit messageType, so a negative or larger value throws
    // DecodeError instead of being truncated.
    if (type < 0 || type > UINT32_MAX) throw DecodeError("message: expected a message value of 32 bits");
    // The messages that need no answer come without an id.
    const auto* id = JsonRead::optional(message, "id");
    // Example: a message with no "id" gives argument 0, which is the value the header gives for
    // messages needing no answer.
    const std::intptr_t argument = id ? static_cast<std::intptr_t>(JsonRead::integer(*id, "id")) : 0;
    callback_(static_cast<std::uint32_t>(type), argument);
}

}  // namespace power
