/*
 * Replaces Label's sizing and painting with kit::tabularWidth and kit::drawTabular, so the
 * measured width and the drawn text match. Contents margins are added around the text, and the
 * label's alignment decides where the text is placed inside the contents rect.
 */
#include "MorvaneFanControl/ui/kit/TabularLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"

namespace morvane {

QSize TabularLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(kit::tabularWidth(font(), text()))) + margins.left() + margins.right(),
            static_cast<int>(std::ceil(metrics.height())) + margins.top() + margins.bottom()};
}

// The minimum equals the hint, so a layout never squeezes the text.
QSize TabularLabel::minimumSizeHint() const { return sizeHint(); }

void TabularLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(kit::resolve(color(), this));
    const QRectF area = contentsRect();
    const QFontMetricsF metrics(font());
    const double width = kit::tabularWidth(font(), text());
    double x = area.left();
    if (alignment() & Qt::AlignRight)
        x = area.right() + 1 - width;
    else if (alignment() & Qt::AlignHCenter)
        x = area.left() + (area.width() - width) / 2;
    // Centred vertically by default; AlignTop or AlignBottom below override this.
    double top = area.top() + (area.height() - metrics.height()) / 2;
    if (alignment() & Qt::AlignTop) top = area.top();
    if (alignment() & Qt::AlignBottom) top = area.bottom() + 1 - metrics.height();
    // drawTabular takes a baseline point, so the ascent is added to the text's top.
    kit::drawTabular(painter, QPointF(x, top + metrics.ascent()), text());
}

}  // namespace morvane
