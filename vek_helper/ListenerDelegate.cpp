#include "vek_helper/ListenerDelegate.h"

#include <algorithm>

#include "vek_helper/ExportedService.h"

namespace vek {

ListenerDelegate::ListenerDelegate(FanController& controller, MainQueue& mainQueue, std::string requirement,
                                   HelperLogSink log)
    : controller_(controller), mainQueue_(mainQueue), requirement_(std::move(requirement)), log_(std::move(log)) {}

bool ListenerDelegate::shouldAcceptNewConnection(const std::shared_ptr<xpc::ServerConnection>& connection) {
    // A peer that does not satisfy the requirement is closed before any call is read.
    connection->setCodeSigningRequirement(requirement_);
    connection->setHandler(ExportedService::handler(std::make_shared<HelperService>(controller_, mainQueue_)));

    // Counted before the connection is resumed, so that its invalidation can never come first.
    asio::post(mainQueue_, [self = shared_from_this()] { ++self->connections_; });
    connection->setInvalidationHandler([weak = weak_from_this(), &mainQueue = mainQueue_] {
        asio::post(mainQueue, [weak] {
            const auto self = weak.lock();
            if (!self) return;
            const int count = self->connections_;
            self->connections_ = std::max(count - 1, 0);
            if (count <= 1) self->controller_.releaseAll(ReleaseReason::appClosed);
            self->log_(HelperLines::connectionEnded(self->connections_));
        });
    });
    connection->resume();
    return true;
}

}  // namespace vek
