#pragma once
// A strip that scrolls sideways without indicators. A vertical wheel turns it
// while it has room to move, so a mouse without a sideways wheel reaches
// every item; at either end, or with nothing hidden, the wheel goes on to the
// page around it.

#include <QScrollArea>

namespace morvane {

class SideScroll : public QScrollArea {
public:
    explicit SideScroll(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace morvane
