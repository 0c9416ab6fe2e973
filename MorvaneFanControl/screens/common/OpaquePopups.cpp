/*
 * An application-wide event filter that, when a widget is polished, turns a translucent pop-up
 * window opaque if the compositing callback says the display does not compose. The default
 * callback, displayComposites, asks the X server whether the screen's compositing-manager
 * selection has an owner. drawAsList marks a pop-up so that the filter leaves it alone.
 */
#include "MorvaneFanControl/screens/common/OpaquePopups.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

namespace morvane {

OpaquePopups::OpaquePopups(Compositing compositing, QObject* parent)
    : QObject(parent), compositing_(std::move(compositing)) {
    // Without an application object nothing is filtered, and the destructor likewise skips the
    // removal.
    if (qApp) qApp->installEventFilter(this);
}

OpaquePopups::~OpaquePopups() {
    if (qApp) qApp->removeEventFilter(this);
}

bool OpaquePopups::displayComposites() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // Whenever the answer cannot be obtained, compositing is assumed.
    if (!connection) return true;
    // The screen of the display name (":0.1" is screen 1).
    const char* display = std::getenv("DISPLAY");
    const std::string name = display ? display : "";
    const std::size_t dot = name.rfind('.');
    // Only a dot after the last colon starts a screen number, so "a.b:0" and ":0" both give screen
    // 0.
    const std::string screen = dot != std::string::npos && dot > name.rfind(':') ? name.substr(dot + 1) : "0";
    const std::string selection = "_NET_WM_CM_S" + screen;
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(selection.size()), selection.c_str()),
            nullptr),
        std::free);
    if (!atom) return true;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr), std::free);
    // The xcb replies are freed with std::free. No reply, or no owner, means false.
    return owner && owner->owner != XCB_NONE;
}

void OpaquePopups::drawAsList(QWidget* popup) {
    popup->setAttribute(Qt::WA_TranslucentBackground);
    // Setting auto-fill together with translucency is what makes eventFilter skip this pop-up.
    popup->setAutoFillBackground(true);
}

bool OpaquePopups::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->windowType() == Qt::Popup &&
            widget->testAttribute(Qt::WA_TranslucentBackground) && !widget->autoFillBackground() && !compositing_()) {
            widget->setAttribute(Qt::WA_TranslucentBackground, false);
            // What the style leaves clear is the pop-up's own colour, not black.
            widget->setAutoFillBackground(true);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace morvane
