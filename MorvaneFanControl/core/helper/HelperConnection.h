#pragma once
// One connection to the helper's service as the client uses it: calls by
// operation name, each answered exactly once by its reply or by its failure, in
// the order they were sent; an invalidation handler that runs once when the
// connection ends. Replies, failures and the invalidation arrive on the
// connection's own thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

class HelperConnection {
public:
    using Reply = std::function<void(std::optional<std::string> reply)>;
    // The error's description.
    using Failure = std::function<void(const std::string& error)>;

    virtual ~HelperConnection() = default;

    // Before resume().
    virtual void setInvalidationHandler(Failure handler) = 0;
    virtual void resume() = 0;
    virtual void send(std::string_view operation, std::string payload, Reply reply, Failure failed) = 0;
    // Ends the connection; calls still waiting fail.
    virtual void invalidate() = 0;
};

}  // namespace morvane
