#pragma once
// A view's refresh run once on the next turn of the event loop, however many
// times it was asked for before then: a burst of model changes (an import of
// many profiles) costs the view one rebuild, and the loop keeps answering
// between bursts.

#include <QPointer>
#include <functional>

namespace morvane {

class RefreshLater {
public:
    RefreshLater(QObject* owner, std::function<void()> refresh);

    // Asks for one refresh on the next turn of the event loop.
    void request();
    bool pending() const { return pending_; }
    // Runs the refresh now; the request already queued then does nothing.
    void flush();
    // The owner refreshed by itself: the request already queued does nothing.
    void cancel() { pending_ = false; }

private:
    QPointer<QObject> owner_;
    std::function<void()> refresh_;
    bool pending_ = false;
};

}  // namespace morvane
