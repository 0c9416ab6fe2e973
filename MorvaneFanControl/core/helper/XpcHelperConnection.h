#pragma once
// The helper connection over the service transport: the helper's socket under
// the machine's root, a server that must run as root, handlers on the
// connection queue.

#include <filesystem>
#include <memory>

#include "MorvaneFanControl/core/helper/ConnectionQueue.h"
#include "MorvaneFanControl/core/helper/HelperConnection.h"

namespace xpc {
class Connection;
}

namespace morvane {

class XpcHelperConnection final : public HelperConnection {
public:
    XpcHelperConnection(const ConnectionQueue& queue, const std::filesystem::path& socketPath);
    ~XpcHelperConnection() override;

    void setInvalidationHandler(Failure handler) override;
    void resume() override;
    void send(std::string_view operation, std::string payload, Reply reply, Failure failed) override;
    void invalidate() override;

private:
    std::shared_ptr<xpc::Connection> connection_;
};

}  // namespace morvane
