#include "platform/power/SystemPower.h"

namespace power {

std::optional<SystemPowerClient> SystemPowerClient::registerForSystemPower(Callback callback) {
    SystemPowerClient client(std::move(callback));
    auto stream =
        events::EventStream::watch({"system"}, [&](const nlohmann::json& message) { client.handle(message); });
    if (!stream) return std::nullopt;
    client.stream_ = std::move(*stream);
    return client;
}

bool SystemPowerClient::readAvailable() {
    return stream_.readAvailable([this](const nlohmann::json& message) { handle(message); });
}

bool SystemPowerClient::allowPowerChange(std::intptr_t argument) {
    return stream_.send({{"op", "allow"}, {"id", static_cast<std::int64_t>(argument)}});
}

void SystemPowerClient::handle(const nlohmann::json& message) {
    if (message.value("event", "") != "system" || !callback_) return;
    const auto type = message.find("message");
    if (type == message.end() || !type->is_number_unsigned()) return;
    const auto id = message.find("id");
    const std::intptr_t argument = id != message.end() && id->is_number_integer() ? id->get<std::intptr_t>() : 0;
    callback_(type->get<std::uint32_t>(), argument);
}

}  // namespace power
