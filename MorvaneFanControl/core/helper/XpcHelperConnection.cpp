/*
 * Adapts the transport connection to HelperConnection. It converts between std::string and the
 * transport's byte buffers and reduces each transport error to its description; every call is
 * forwarded one to one.
 */
#include "MorvaneFanControl/core/helper/XpcHelperConnection.h"

#include "platform/xpc/Connection.h"

namespace morvane {

// The transport is created with the queue's executor, which places its handlers on the connection
// queue.
XpcHelperConnection::XpcHelperConnection(const ConnectionQueue& queue, const std::filesystem::path& socketPath)
    : connection_(xpc::Connection::create(queue.executor(), socketPath)) {}

// Letting go of the transport's connection closes it; its waiting calls fail.
XpcHelperConnection::~XpcHelperConnection() = default;

void XpcHelperConnection::setInvalidationHandler(Failure handler) {
    connection_->setInvalidationHandler(
        [handler = std::move(handler)](const xpc::Error& error) { handler(error.description); });
}

void XpcHelperConnection::resume() { connection_->resume(); }

void XpcHelperConnection::send(std::string_view operation, std::string payload, Reply reply, Failure failed) {
    connection_->send(
        std::string(operation), xpc::Bytes(payload.begin(), payload.end()),
        [reply = std::move(reply)](std::optional<xpc::Bytes> bytes) {
            // A reply without bytes stays nullopt rather than becoming an empty string, so callers
            // can tell the two apart.
            reply(bytes ? std::optional<std::string>(std::string(bytes->begin(), bytes->end())) : std::nullopt);
        },
        [failed = std::move(failed)](const xpc::Error& error) { failed(error.description); });
}

void XpcHelperConnection::invalidate() { connection_->invalidate(); }

}  // namespace morvane
