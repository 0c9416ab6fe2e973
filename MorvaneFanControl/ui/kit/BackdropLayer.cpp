#include "MorvaneFanControl/ui/kit/BackdropLayer.h"

#include <QPainter>
#include <cmath>
#include <cstring>

namespace morvane {

void BackdropLayer::paint(QPainter& painter, const QRectF& area, const Draw& draw) {
    const QTransform device = painter.deviceTransform();
    // A turned or mirrored target has no pixels in line with the image's.
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0) {
        painter.save();
        draw(painter);
        painter.restore();
        return;
    }
    const QRectF reach = device.mapRect(area);
    const QPoint corner(static_cast<int>(std::floor(reach.left())), static_cast<int>(std::floor(reach.top())));
    const QSize size(static_cast<int>(std::ceil(reach.right())) - corner.x(),
                     static_cast<int>(std::ceil(reach.bottom())) - corner.y());
    if (size.isEmpty()) return;
    // The image's rows are the target's rows (the ones above the area unused
    // and untouched): a vertical gradient's colour, computed from the row,
    // is then computed alike.
    const QTransform placed = device * QTransform::fromTranslate(-corner.x(), 0);
    const QSize rows(size.width(), corner.y() + size.height());

    if (!keeping_ || !current_ || image_.size() != rows || placed != placed_) {
        if (image_.size() != rows) image_ = QImage(rows, QImage::Format_ARGB32_Premultiplied);
        for (int y = corner.y(); y < rows.height(); ++y)
            std::memset(image_.scanLine(y), 0, static_cast<std::size_t>(image_.bytesPerLine()));
        // Drawn at the target's own pixel ratio where it scales alike both
        // ways, so that texts are laid out as on the target.
        const double ratio = device.m11() == device.m22() ? device.m11() : 1;
        image_.setDevicePixelRatio(ratio);
        QPainter layer(&image_);
        layer.setTransform(placed * QTransform::fromScale(1 / ratio, 1 / ratio));
        draw(layer);
        layer.end();
        image_.setDevicePixelRatio(1);
        placed_ = placed;
        current_ = true;
        ++draws_;
    }

    // The image's pixels onto the target's, unscaled.
    painter.save();
    painter.setWorldTransform(device.inverted() * painter.worldTransform());
    painter.drawImage(corner, image_, QRect(QPoint(0, corner.y()), size));
    painter.restore();
}

}  // namespace morvane
