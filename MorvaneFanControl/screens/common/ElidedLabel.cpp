/*
 * A Label that paints its text itself on a single line, cut with "…" to the contents width, in the
 * colour kit::resolve gives for its color(). Its minimum width is the ellipsis plus the horizontal
 * margins.
 */
#include "MorvaneFanControl/screens/common/ElidedLabel.h"

#include <QPainter>

#include "MorvaneFanControl/ui/kit/Environment.h"

namespace morvane {

QSize ElidedLabel::minimumSizeHint() const {
    const QSize whole = Label::minimumSizeHint();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + contentsMargins().left() + contentsMargins().right(),
            whole.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(kit::resolve(color(), this));
    const QRect area = contentsRect();
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace morvane
