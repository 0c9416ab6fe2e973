#pragma once
// The helper's four operations forwarded over a connection: a proxy with one
// error handler, which runs once for every call that fails to be delivered or
// answered. Replies and errors run on the connection's thread.

#include <memory>

#include "MorvaneFanControl/core/helper/HelperConnection.h"
#include "Quellis/protocol/FanHelperProtocol.h"

namespace morvane {

class RemoteHelper final : public FanHelperProtocol {
public:
    RemoteHelper(std::shared_ptr<HelperConnection> connection, HelperConnection::Failure errorHandler);

    void hello(std::function<void(std::string version)> reply) override;
    void apply(std::string data, std::function<void(std::optional<std::string> error)> reply) override;
    void status(std::function<void(std::string data)> reply) override;
    void releaseAll(std::function<void()> reply) override;

private:
    std::shared_ptr<HelperConnection> connection_;
    HelperConnection::Failure errorHandler_;
};

}  // namespace morvane
