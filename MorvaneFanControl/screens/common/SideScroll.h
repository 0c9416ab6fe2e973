#pragma once
// A strip that scrolls sideways without indicators. A vertical wheel turns it
// while it has room to move, so a mouse without a sideways wheel reaches
// every item; at either end, or with nothing hidden, the wheel goes on to the
// page around it.

#include <QPointer>
#include <QScrollArea>

namespace morvane {

class SideScroll : public QScrollArea {
public:
    explicit SideScroll(QWidget* parent = nullptr);

    // Scrolls so that item (a widget of the strip) shows whole, now and
    // whenever the strip changes its width, until another item is kept.
    void keepInView(QWidget* item);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reveal();

    QPointer<QWidget> kept_;
};

}  // namespace morvane
