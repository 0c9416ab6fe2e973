/*
 * Turns the transport's calls into calls on the helper service. The returned handler matches the
 * operation name against the protocol's four selectors and passes apply its payload as text. It
 * wraps each completion so that its result goes back through the responder as bytes, or as
 * nothing.
 */
#include "vek_helper/ExportedService.h"

#include <string>

namespace vek {

namespace {

// Copies the characters byte for byte; an empty string gives an empty payload.
xpc::Bytes bytes(const std::string& text) { return xpc::Bytes(text.begin(), text.end()); }

}  // namespace

namespace ExportedService {

xpc::ServerConnection::Handler handler(std::shared_ptr<FanHelperProtocol> service) {
    // One service serves every call, and each completion captures its own copy of the responder.
    return [service = std::move(service)](const std::string& operation, xpc::Bytes payload, xpc::Responder responder) {
        if (operation == FanHelperProtocol::helloSelector) {
            service->hello([responder](std::string version) { responder(bytes(version)); });
        } else if (operation == FanHelperProtocol::applySelector) {
            service->apply(std::string(payload.begin(), payload.end()), [responder](std::optional<std::string> error) {
                // An error goes back as its text in bytes; success answers with nothing.
                responder(error ? std::optional<xpc::Bytes>(bytes(*error)) : std::nullopt);
            });
        } else if (operation == FanHelperProtocol::statusSelector) {
            service->status([responder](std::string data) { responder(bytes(data)); });
        } else if (operation == FanHelperProtocol::releaseAllSelector) {
            service->releaseAll([responder] { responder(std::nullopt); });
        }
        // Any other operation: the responder goes unanswered, which the
        // transport answers with a failure.
    };
}

}  // namespace ExportedService

}  // namespace vek
