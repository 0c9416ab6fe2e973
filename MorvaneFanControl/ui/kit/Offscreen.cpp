/*
 * Renders a widget, its background and its children into a transparent premultiplied image of
 * widget size times scale, tagged with that pixel ratio.
 */
#include "MorvaneFanControl/ui/kit/Offscreen.h"

#include <QLayout>
#include <QWidget>

namespace morvane {

QImage renderOffscreen(QWidget& widget, qreal scale) {
    widget.ensurePolished();
    // Polishing and activating the layout first gives children their style and geometry even when
    // the widget was never shown.
    if (QLayout* layout = widget.layout()) layout->activate();
    const QSize size = widget.size();
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

}  // namespace morvane
