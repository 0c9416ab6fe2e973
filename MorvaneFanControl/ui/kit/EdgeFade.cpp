/*
 * Keeps a fade strip pinned over the right end of a scroll area. The horizontal bar's range and
 * value signals and the area's resizes all call follow(), which places the strip, shows it only
 * while the bar is short of its maximum, and raises it over the area's other children.
 */
#include "MorvaneFanControl/ui/kit/EdgeFade.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

#include "MorvaneFanControl/ui/kit/Environment.h"

namespace morvane {

EdgeFade::EdgeFade(QAbstractScrollArea* area) : QWidget(area), area_(area) {
    // Clicks and wheel turns pass through to the row beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QScrollBar* bar = area->horizontalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this] { follow(); });
    connect(bar, &QScrollBar::valueChanged, this, [this] { follow(); });
    area->installEventFilter(this);
    // Places and shows it once before any signal arrives.
    follow();
}

void EdgeFade::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor background = kit::color(Palette::Field::background, this);
    QLinearGradient gradient(rect().topLeft(), rect().topRight());
    QColor clear = background;
    clear.setAlpha(0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(1, background);
    painter.fillRect(rect(), gradient);
}

bool EdgeFade::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize) follow();
    return QWidget::eventFilter(watched, event);
}

void EdgeFade::follow() {
    const QScrollBar* bar = area_->horizontalScrollBar();
    // At the maximum, including a 0-to-0 range when nothing scrolls, nothing lies beyond the edge.
    const bool more = bar->value() < bar->maximum();
    const QRect place(area_->width() - width, 0, width, area_->height());
    if (geometry() != place) setGeometry(place);
    if (more == isHidden()) setVisible(more);
    if (more) raise();
}

}  // namespace morvane
