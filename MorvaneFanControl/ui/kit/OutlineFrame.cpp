/*
 * Paints a line-coloured inner rounded border over the whole of an overlay widget while letting
 * input reach what lies beneath it.
 */
#include "MorvaneFanControl/ui/kit/OutlineFrame.h"

#include <QPainter>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"

namespace morvane {

OutlineFrame::OutlineFrame(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    // Clicks and focus go to the covered content, never to the frame.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void OutlineFrame::cover(const QRect& area) {
    setGeometry(area);
    // Raising after placement keeps the frame drawn above siblings that were added earlier.
    raise();
}

void OutlineFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    kit::innerBorder(painter, rect(), radius_, kit::color(Palette::Field::line, this));
}

}  // namespace morvane
