#include "MorvaneFanControl/screens/common/SideScroll.h"

#include <QApplication>
#include <QLayout>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>

namespace morvane {

SideScroll::SideScroll(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
}

void SideScroll::keepInView(QWidget* item) {
    kept_ = item;
    reveal();
    // Once the strip has laid its items out (a new item has no place yet).
    QTimer::singleShot(0, this, [this] { reveal(); });
}

void SideScroll::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    reveal();
}

void SideScroll::reveal() {
    if (!kept_ || !widget()) return;
    if (widget()->layout()) widget()->layout()->activate();
    ensureWidgetVisible(kept_, 0, 0);
}

void SideScroll::wheelEvent(QWheelEvent* event) {
    QScrollBar* bar = horizontalScrollBar();
    // The larger of the two movements, whichever way the wheel or pad turned.
    const auto along = [](QPoint delta) { return std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y(); };
    int step = along(event->pixelDelta());
    if (step == 0) {
        // A notch (120) moves as many steps as the desktop's wheel setting says.
        const double perNotch = QApplication::wheelScrollLines() * bar->singleStep();
        step = static_cast<int>(std::lround(along(event->angleDelta()) * perNotch / 120.0));
    }
    const int before = bar->value();
    if (step != 0) bar->setValue(before - step);
    if (bar->value() == before) {
        event->ignore();  // at an end, or nothing hidden: the page scrolls
        return;
    }
    event->accept();
}

}  // namespace morvane
