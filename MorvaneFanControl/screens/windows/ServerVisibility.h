#pragma once
// Whether the X server reports a window as wholly covered by other windows
// (its VisibilityNotify events: fully obscured is not visible). Qt on X keeps
// a covered window exposed, so the window's own exposure cannot tell. Off X
// the window is never reported covered.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <functional>

class QWidget;

namespace morvane {

class ServerVisibility : public QObject, public QAbstractNativeEventFilter {
public:
    // Watches window's native window (made here when it has none yet);
    // changed runs whenever the covered state changes.
    ServerVisibility(QWidget* window, std::function<void()> changed);
    ~ServerVisibility() override;

    bool covered() const { return covered_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::uint32_t window_ = 0;
    bool covered_ = false;
    std::function<void()> changed_;
};

}  // namespace morvane
