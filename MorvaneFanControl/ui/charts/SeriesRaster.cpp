#include "MorvaneFanControl/ui/charts/SeriesRaster.h"

#include <QImage>
#include <QPaintEngine>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace morvane::raster {

namespace {

// The most a straight piece of a curve strays from it, in device pixels.
constexpr double flatness = 0.25;

using Polyline = std::vector<QPointF>;

// The image the painter draws into, when its pixels are 32-bit premultiplied
// and the painter only scales and shifts.
QImage* targetImage(QPainter& painter) {
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || !painter.paintEngine() ||
        painter.paintEngine()->type() != QPaintEngine::Raster)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) return nullptr;
    const QTransform t = painter.deviceTransform();
    return t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0 ? image : nullptr;
}

// Where the painter may draw, in the image's pixels.
QRect drawable(QPainter& painter, const QImage& image) {
    QRect rect = image.rect();
    if (painter.hasClipping()) rect &= painter.deviceTransform().mapRect(painter.clipBoundingRect()).toAlignedRect();
    return rect;
}

// Each subpath of path in device pixels, its curves cut into straight pieces.
std::vector<Polyline> flattened(const QPainterPath& path, const QTransform& device) {
    std::vector<Polyline> lines;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF to = device.map(QPointF(e));
        if (e.isMoveTo() || lines.empty()) {
            lines.push_back({to});
        } else if (e.isLineTo()) {
            lines.back().push_back(to);
        } else {
            const QPointF p0 = lines.back().back();
            const QPointF p1 = to;
            const QPointF p2 = device.map(QPointF(path.elementAt(i + 1)));
            const QPointF p3 = device.map(QPointF(path.elementAt(i + 2)));
            i += 2;
            // A cubic cut into n even pieces strays at most 3/4 of its largest
            // second difference over n squared.
            const QPointF d1 = p0 - 2 * p1 + p2;
            const QPointF d2 = p1 - 2 * p2 + p3;
            const double bend = std::sqrt(std::max(QPointF::dotProduct(d1, d1), QPointF::dotProduct(d2, d2)));
            const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75 * bend / flatness))), 1, 256);
            for (int k = 1; k <= n; ++k) {
                const double t = static_cast<double>(k) / n;
                const double u = 1 - t;
                lines.back().push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
            }
        }
    }
    return lines;
}

// x times a / 255 in each of the four channels, rounded as the painter does.
std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

// A premultiplied colour, covered by coverage of 255, over a pixel.
void blend(std::uint32_t& pixel, std::uint32_t color, std::uint32_t coverage) {
    const std::uint32_t source = coverage == 255 ? color : byteMul(color, coverage);
    pixel = pixel == 0 ? source : source + byteMul(pixel, 255 - (source >> 24));
}

// The rows of an image, read without a copy.
struct Rows {
    explicit Rows(QImage& image) : bits(image.bits()), stride(image.bytesPerLine()) {}
    std::uint32_t* operator[](int y) const { return reinterpret_cast<std::uint32_t*>(bits + y * stride); }
    uchar* bits;
    qsizetype stride;
};

std::uint8_t coverageOf(double covered) {
    return static_cast<std::uint8_t>(covered >= 1 ? 255 : static_cast<int>(covered * 255 + 0.5));
}

}  // namespace

void stroke(QPainter& painter, const QPainterPath& path, double width, const QColor& color) {
    QImage* image = targetImage(painter);
    if (!image) {
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        return;
    }
    const QTransform device = painter.deviceTransform();
    const double half = width * device.m11() / 2;
    const std::vector<Polyline> lines = flattened(path, device);
    // The pixels the line may cover: within its reach of the points, where the painter may draw.
    const double reach = half + 1;
    QRectF extent;
    for (const Polyline& line : lines) {
        for (const QPointF& p : line) extent |= QRectF(p - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
    }
    const QRect room = extent.toAlignedRect() & drawable(painter, *image);
    if (room.isEmpty()) return;

    // The coverage of the pixels of room, and the rows each column reached.
    const int w = room.width();
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w) * static_cast<std::size_t>(room.height()));
    std::vector<int> top(static_cast<std::size_t>(w), room.bottom() + 1);
    std::vector<int> bottom(static_cast<std::size_t>(w), room.top() - 1);
    const double outer2 = (half + 0.5) * (half + 0.5);
    const auto piece = [&](QPointF a, QPointF b) {
        const int x0 = std::max(room.left(), static_cast<int>(std::floor(std::min(a.x(), b.x()) - reach)));
        const int x1 = std::min(room.right(), static_cast<int>(std::ceil(std::max(a.x(), b.x()) + reach)));
        const int y0 = std::max(room.top(), static_cast<int>(std::floor(std::min(a.y(), b.y()) - reach)));
        const int y1 = std::min(room.bottom(), static_cast<int>(std::ceil(std::max(a.y(), b.y()) + reach)));
        const QPointF along = b - a;
        const double length2 = QPointF::dotProduct(along, along);
        for (int x = x0; x <= x1; ++x) {
            auto& t = top[static_cast<std::size_t>(x - room.left())];
            auto& u = bottom[static_cast<std::size_t>(x - room.left())];
            t = std::min(t, y0);
            u = std::max(u, y1);
        }
        for (int y = y0; y <= y1; ++y) {
            std::uint8_t* row =
                coverage.data() + static_cast<std::size_t>(y - room.top()) * static_cast<std::size_t>(w);
            for (int x = x0; x <= x1; ++x) {
                const QPointF p = QPointF(x + 0.5, y + 0.5) - a;
                const double f = length2 > 0 ? std::clamp(QPointF::dotProduct(p, along) / length2, 0.0, 1.0) : 0;
                const QPointF off = p - f * along;
                const double distance2 = QPointF::dotProduct(off, off);
                if (distance2 >= outer2) continue;
                std::uint8_t& at = row[x - room.left()];
                at = std::max(at, coverageOf(half + 0.5 - std::sqrt(distance2)));
            }
        }
    };
    for (const Polyline& line : lines) {
        piece(line.front(), line.front());
        for (std::size_t i = 1; i < line.size(); ++i) piece(line[i - 1], line[i]);
    }

    const std::uint32_t premultiplied = qPremultiply(color.rgba());
    const Rows rows(*image);
    for (int x = 0; x < w; ++x) {
        for (int y = top[static_cast<std::size_t>(x)]; y <= bottom[static_cast<std::size_t>(x)]; ++y) {
            const std::uint8_t c = coverage[static_cast<std::size_t>(y - room.top()) * static_cast<std::size_t>(w) +
                                            static_cast<std::size_t>(x)];
            if (c != 0) blend(rows[y][room.left() + x], premultiplied, c);
        }
    }
}

void fillUnder(QPainter& painter, const QPainterPath& series, double baseline, double firstX, double lastX,
               const QBrush& brush) {
    QImage* image = targetImage(painter);
    const QTransform device = painter.deviceTransform();
    const std::vector<Polyline> lines = flattened(series, device);
    const bool rightward =
        lines.size() == 1 && std::is_sorted(lines.front().begin(), lines.front().end(),
                                            [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    if (!image || !rightward) {
        QPainterPath area = series;
        area.lineTo(lastX, baseline);
        area.lineTo(firstX, baseline);
        area.closeSubpath();
        painter.fillPath(area, brush);
        return;
    }
    const QRect room = drawable(painter, *image);
    if (room.isEmpty()) return;
    // The brush's colour on each row of the image, as the painter fills it
    // (a vertical gradient's colour depends on the row alone).
    QImage column(1, image->height(), QImage::Format_ARGB32_Premultiplied);
    column.fill(Qt::transparent);
    {
        // Through the same transform, so that each row's colour is computed alike.
        QPainter p(&column);
        p.setTransform(device);
        p.fillRect(device.inverted().mapRect(QRectF(column.rect())), brush);
    }

    const Polyline& line = lines.front();
    const double left = device.map(QPointF(firstX, 0)).x();
    const double right = device.map(QPointF(lastX, 0)).x();
    const double base = device.map(QPointF(0, baseline)).y();
    const Rows rows(*image);
    const Rows colors(column);
    std::size_t next = 1;
    for (int x = std::max(room.left(), static_cast<int>(std::floor(left)));
         x <= std::min(room.right(), static_cast<int>(std::ceil(right)) - 1); ++x) {
        const double across = std::min(x + 1.0, right) - std::max(static_cast<double>(x), left);
        if (across <= 0) continue;
        // The series' height at the middle of the column's part of the area.
        const double middle = std::clamp(x + 0.5, left, right);
        while (next + 1 < line.size() && line[next].x() < middle) ++next;
        double edge = line.front().y();
        if (line.size() > 1) {
            const QPointF a = line[next - 1];
            const QPointF b = line[next];
            const double f = b.x() > a.x() ? std::clamp((middle - a.x()) / (b.x() - a.x()), 0.0, 1.0) : 1;
            edge = a.y() + f * (b.y() - a.y());
        }
        const int y0 = std::max(room.top(), static_cast<int>(std::floor(edge)));
        const int y1 = std::min(room.bottom(), static_cast<int>(std::ceil(base)) - 1);
        for (int y = y0; y <= y1; ++y) {
            const double down = std::min(y + 1.0, base) - std::max(static_cast<double>(y), edge);
            if (down <= 0) continue;
            const double covered = std::min(down, 1.0) * std::min(across, 1.0);
            if (const std::uint8_t c = coverageOf(covered)) blend(rows[y][x], colors[y][0], c);
        }
    }
}

}  // namespace morvane::raster
