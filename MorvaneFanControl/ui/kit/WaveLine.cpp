/*
 * A widget whose fixed height is its thickness rounded up, growing only in width. Each paint fills
 * a capsule of the exact thickness, centred vertically, with the accent gradient.
 */
#include "MorvaneFanControl/ui/kit/WaveLine.h"

#include <QPainter>
#include <cmath>

#include "MorvaneFanControl/ui/kit/Shapes.h"

namespace morvane {

WaveLine::WaveLine(double height, QWidget* parent) : QWidget(parent), height_(height) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(height_)));
}

QSize WaveLine::sizeHint() const { return {100, static_cast<int>(std::ceil(height_))}; }

void WaveLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Example: thickness 2.5 gives a widget 3 high, leaving 0.25 above and below the bar.
    const QRectF bar(0, (height() - height_) / 2, width(), height_);
    painter.fillPath(kit::capsule(bar), kit::accentGradient(bar, this));
}

}  // namespace morvane
