/*
 * Draws a flat push button as only its underlined text in the accent colour, in the 12-point
 * interface font, with a pointing-hand cursor and a focus ring.
 */
#include "MorvaneFanControl/ui/kit/LinkButton.h"

#include <QPainter>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"

namespace morvane {

LinkButton::LinkButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    QFont font = kit::systemFont(12);
    font.setUnderline(true);
    setFont(font);
    kit::giveFocusRing(this, 4);
}

// There is no padding: the hint is the text's one-line extent, and minimumSizeHint returns the
// same.
QSize LinkButton::sizeHint() const { return fontMetrics().size(Qt::TextSingleLine, text()); }

QSize LinkButton::minimumSizeHint() const { return sizeHint(); }

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(kit::color(Palette::Field::accent, this));
    painter.setFont(font());
    // The colour is looked up at each paint, and no frame or background is drawn.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace morvane
