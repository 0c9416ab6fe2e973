/*
 * Tracks whether the X server reports one window as fully obscured. The constructor adds
 * visibility-change events to the window's event mask and installs a native filter for the whole
 * application. The filter compares each VisibilityNotify for that window with the last state and
 * runs the callback only on a change. On a platform other than xcb nothing is installed and the
 * state stays uncovered.
 */
#include "MorvaneFanControl/screens/windows/ServerVisibility.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>

namespace morvane {

ServerVisibility::ServerVisibility(QWidget* window, std::function<void()> changed)
    : QObject(window), changed_(std::move(changed)) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    // window_ stays 0 unless this line is reached, which is how the destructor knows whether a
    // filter was installed.
    window_ = static_cast<std::uint32_t>(window->winId());
    // Qt asks for the window's visibility changes; asked again here, added to
    // what it selected, so that the events come whatever Qt's choice.
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window_), nullptr),
        std::free);
    if (attributes) {
        // The OR keeps every event Qt already selected; setting the visibility bit alone would
        // drop Qt's own events.
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
        xcb_change_window_attributes(connection, window_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ServerVisibility::~ServerVisibility() {
    if (window_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ServerVisibility::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks an event sent by another client; masking it treats those
    // the same as the server's own.
    if ((event->response_type & 0x7F) != XCB_VISIBILITY_NOTIFY) return false;
    const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
    if (visibility->window != window_) return false;
    // Partially obscured counts as not covered, so a window with any part showing is still
    // reported as seen.
    const bool covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
    if (covered != covered_) {
        covered_ = covered;
        if (changed_) changed_();
    }
    return false;  // Qt sees it too
}

}  // namespace morvane
