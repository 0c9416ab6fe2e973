#include "vek_helper/ListenerDelegate.h"

#include <algorithm>

#include "vek_helper/ExportedService.h"

namespace vek {

ListenerDelegate::ListenerDelegate(FanController& controller, MainQueue& mainQueue, std::string requirement,
                                   HelperLogSink log)
    : controller_(controller),
      mainQueue_(mainQueue),
      requirement_(std::move(requirement)),
      log_(std::move(log)),
      refusals_(mainQueue) {}

void ListenerDelegate::refused(uid_t user, pid_t process, const std::string& reason) {
    if (refusalWindowOpen_) {
        ++refusedInWindow_;
        return;
    }
    log_(HelperLines::connectionRefused(user, process, reason));
    refusalWindowOpen_ = true;
    refusedInWindow_ = 0;
    refusals_.expires_after(refusalWindow);
    refusals_.async_wait([weak = weak_from_this()](const std::error_code& error) {
        if (const auto self = weak.lock(); self && !error) self->closeRefusalWindow();
    });
}

void ListenerDelegate::closeRefusalWindow() {
    if (refusedInWindow_ == 0) {
        refusalWindowOpen_ = false;
        return;
    }
    // The count of this minute; the next minute counts again.
    log_(HelperLines::connectionsRefused(refusedInWindow_));
    refusedInWindow_ = 0;
    refusals_.expires_after(refusalWindow);
    refusals_.async_wait([weak = weak_from_this()](const std::error_code& error) {
        if (const auto self = weak.lock(); self && !error) self->closeRefusalWindow();
    });
}

bool ListenerDelegate::shouldAcceptNewConnection(const std::shared_ptr<xpc::ServerConnection>& connection) {
    // A peer that does not satisfy the requirement is closed before any call is read.
    connection->setCodeSigningRequirement(requirement_);
    connection->setHandler(ExportedService::handler(std::make_shared<HelperService>(controller_, mainQueue_)));

    // Counted before the connection is resumed, so that its invalidation can never come first.
    asio::post(mainQueue_, [self = shared_from_this()] { ++self->connections_; });
    connection->setInvalidationHandler(
        [weak = weak_from_this(), &mainQueue = mainQueue_, ended = std::weak_ptr<xpc::ServerConnection>(connection)] {
            // A refused connection is logged as a refusal (see refused), not as an end.
            const auto gone = ended.lock();
            const bool checked = gone && gone->checked();
            asio::post(mainQueue, [weak, checked] {
                const auto self = weak.lock();
                if (!self) return;
                const int count = self->connections_;
                self->connections_ = std::max(count - 1, 0);
                if (count <= 1) self->controller_.releaseAll(ReleaseReason::appClosed);
                if (checked) self->log_(HelperLines::connectionEnded(self->connections_));
            });
        });
    connection->resume();
    return true;
}

}  // namespace vek
