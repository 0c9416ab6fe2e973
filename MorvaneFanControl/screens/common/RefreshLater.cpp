#include "MorvaneFanControl/screens/common/RefreshLater.h"

#include <QMetaObject>

namespace morvane {

RefreshLater::RefreshLater(QObject* owner, std::function<void()> refresh)
    : owner_(owner), refresh_(std::move(refresh)) {}

void RefreshLater::request() {
    if (pending_ || !owner_) return;
    pending_ = true;
    // Queued on the owner: dropped with it when it goes first.
    QMetaObject::invokeMethod(
        owner_,
        [this] {
            if (pending_) flush();
        },
        Qt::QueuedConnection);
}

void RefreshLater::flush() {
    pending_ = false;
    refresh_();
}

}  // namespace morvane
