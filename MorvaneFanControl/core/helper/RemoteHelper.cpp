/*
 * Maps each protocol call onto one send with its selector and adapts the connection's optional
 * string reply to that call's reply type. Every failure goes to the one error handler given at
 * construction.
 */
#include "MorvaneFanControl/core/helper/RemoteHelper.h"

namespace morvane {

RemoteHelper::RemoteHelper(std::shared_ptr<HelperConnection> connection, HelperConnection::Failure errorHandler)
    : connection_(std::move(connection)), errorHandler_(std::move(errorHandler)) {}

void RemoteHelper::hello(std::function<void(std::string version)> reply) {
    // A reply with no payload reaches the caller as an empty version string; a failure never
    // reaches reply, only errorHandler_.
    connection_->send(
        FanHelperProtocol::helloSelector, {},
        [reply = std::move(reply)](std::optional<std::string> version) { reply(version.value_or("")); }, errorHandler_);
}

void RemoteHelper::apply(std::string data, std::function<void(std::optional<std::string> error)> reply) {
    connection_->send(FanHelperProtocol::applySelector, std::move(data), std::move(reply), errorHandler_);
}

void RemoteHelper::status(std::function<void(std::string data)> reply) {
    connection_->send(
        FanHelperProtocol::statusSelector, {},
        [reply = std::move(reply)](std::optional<std::string> data) { reply(data.value_or("")); }, errorHandler_);
}

void RemoteHelper::releaseAll(std::function<void()> reply) {
    // Any content of the answer is dropped; only the fact of an answer is passed on.
    connection_->send(
        FanHelperProtocol::releaseAllSelector, {}, [reply = std::move(reply)](std::optional<std::string>) { reply(); },
        errorHandler_);
}

}  // namespace morvane
