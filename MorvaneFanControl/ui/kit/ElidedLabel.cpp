/*
 * Draws a label's text shortened with a trailing ellipsis to fit its content width, and keeps its
 * own tooltip in step on each paint.
 */
#include "MorvaneFanControl/ui/kit/ElidedLabel.h"

#include <QPainter>

#include "MorvaneFanControl/ui/kit/Environment.h"

namespace morvane {

QSize ElidedLabel::minimumSizeHint() const {
    const QSize whole = Label::minimumSizeHint();
    // Only as wide as the ellipsis plus margins, so a layout may squeeze it that far.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + contentsMargins().left() + contentsMargins().right(),
            whole.height()};
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    const QString shown = shownText();
    // The whole text in the tooltip while it is shortened; a tooltip the
    // screen set stays.
    const QString wanted = shown == text() ? QString() : text();
    // ownTooltip_ starts empty, so an unset tooltip counts as the label's own; setting only on
    // change avoids a new tooltip every paint.
    if (toolTip() == ownTooltip_ && wanted != ownTooltip_) {
        ownTooltip_ = wanted;
        setToolTip(wanted);
    }
    QPainter painter(this);
    painter.setPen(kit::resolve(color(), this));
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}

}  // namespace morvane
