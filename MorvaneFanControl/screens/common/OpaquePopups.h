#pragma once
// Pop-up windows (drop-down lists, menus) drawn opaque where nothing can be
// translucent: on an X display without a compositing manager a window asked
// for a translucent background shows black wherever it leaves pixels clear,
// as a style with round pop-up corners does. Installed on the application,
// it takes the translucency back from every pop-up as it is polished, before
// its window is made.

#include <QObject>
#include <functional>

class QWidget;

namespace morvane {

class OpaquePopups : public QObject {
public:
    // Whether the display composes translucent windows now.
    using Compositing = std::function<bool()>;

    explicit OpaquePopups(Compositing compositing = displayComposites, QObject* parent = nullptr);
    ~OpaquePopups() override;

    // True off X11; on X11 whether a compositing manager owns the screen's
    // _NET_WM_CM_S selection.
    static bool displayComposites();

    // Readies a drop-down list's pop-up window before its native window is
    // made: on an X display without a compositing manager a plain (24-bit)
    // pop-up that lies wholly over its parent window is shown black, while a
    // 32-bit one draws; its own fill covers every pixel, so nothing of it is
    // clear on any display. The filter leaves such a pop-up as it is.
    static void drawAsList(QWidget* popup);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Compositing compositing_;
};

}  // namespace morvane
