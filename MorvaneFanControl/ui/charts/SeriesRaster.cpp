#include "MorvaneFanControl/ui/charts/SeriesRaster.h"

#include <QImage>
#include <QPaintEngine>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

    // The straight pieces, each with the pixels it may cover.
    struct Piece {
        QPointF a, b;
        QRect pixels;
    };
    std::vector<Piece> pieces;
    for (const Polyline& line : lines) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const QPointF a = line[i == 0 ? 0 : i - 1];
            const QPointF b = line[i];
            const QRect pixels = QRectF(QPointF(std::min(a.x(), b.x()) - reach, std::min(a.y(), b.y()) - reach),
                                        QPointF(std::max(a.x(), b.x()) + reach, std::max(a.y(), b.y()) + reach))
                                     .toAlignedRect() &
                                 room;
            if (!pixels.isEmpty()) pieces.push_back({a, b, pixels});
        }
    }

    // The rows each column of room may cover, and where its coverage lies
    // among all of them, column after column.
    const int w = room.width();
    std::vector<int> top(static_cast<std::size_t>(w), room.bottom() + 1);
    std::vector<int> bottom(static_cast<std::size_t>(w), room.top() - 1);
    for (const Piece& piece : pieces) {
        for (int x = piece.pixels.left(); x <= piece.pixels.right(); ++x) {
            const auto i = static_cast<std::size_t>(x - room.left());
            top[i] = std::min(top[i], piece.pixels.top());
            bottom[i] = std::max(bottom[i], piece.pixels.bottom());
        }
    }
    std::vector<std::size_t> start(static_cast<std::size_t>(w) + 1, 0);
    for (std::size_t i = 0; i < top.size(); ++i)
        start[i + 1] = start[i] + static_cast<std::size_t>(std::max(bottom[i] - top[i] + 1, 0));
    std::vector<std::uint8_t> coverage(start.back());
    const auto at = [&](int x, int y) -> std::uint8_t& {
        const auto i = static_cast<std::size_t>(x - room.left());
        return coverage[start[i] + static_cast<std::size_t>(y - top[i])];
    };

    // Column by column down each piece's pixels, without branches: the
    // coverage of a pixel is how far its centre lies inside the line's edge.
    const float outer = static_cast<float>(half + 0.5);
    for (const Piece& piece : pieces) {
        const auto ax = static_cast<float>(piece.a.x());
        const auto ay = static_cast<float>(piece.a.y());
        const auto dx = static_cast<float>(piece.b.x() - piece.a.x());
        const auto dy = static_cast<float>(piece.b.y() - piece.a.y());
        const float length2 = dx * dx + dy * dy;
        const float inverse = length2 > 0 ? 1 / length2 : 0;
        // A pixel within the line's reach of the piece is within it of the
        // piece's line: in each column, within reach / cos of the line's height.
        const bool slanted = std::fabs(dx) > std::fabs(dy) / 8;
        const float slope = slanted ? dy / dx : 0;
        const float band = outer * std::sqrt(1 + slope * slope) + 0.5f;
        for (int x = piece.pixels.left(); x <= piece.pixels.right(); ++x) {
            const float px = static_cast<float>(x) + 0.5f - ax;
            int first = piece.pixels.top();
            int last = piece.pixels.bottom();
            if (slanted) {
                const float height = ay + px * slope;
                first = std::max(first, static_cast<int>(std::floor(height - band)));
                last = std::min(last, static_cast<int>(std::ceil(height + band)));
            }
            std::uint8_t* column = &at(x, first);
            int k = 0;
#ifdef __SSE2__
            // Four rows at a time, as below.
            const __m128 vx = _mm_set1_ps(px), vdx = _mm_set1_ps(dx), vdy = _mm_set1_ps(dy);
            const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1);
            for (; k + 4 <= last - first + 1; k += 4) {
                const __m128 py =
                    _mm_add_ps(_mm_set1_ps(static_cast<float>(first + k) + 0.5f - ay), _mm_set_ps(3, 2, 1, 0));
                const __m128 along =
                    _mm_mul_ps(_mm_add_ps(_mm_mul_ps(vx, vdx), _mm_mul_ps(py, vdy)), _mm_set1_ps(inverse));
                const __m128 f = _mm_min_ps(_mm_max_ps(along, zero), one);
                const __m128 ox = _mm_sub_ps(vx, _mm_mul_ps(f, vdx));
                const __m128 oy = _mm_sub_ps(py, _mm_mul_ps(f, vdy));
                const __m128 distance = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ox, ox), _mm_mul_ps(oy, oy)));
                const __m128 inside = _mm_min_ps(_mm_max_ps(_mm_sub_ps(_mm_set1_ps(outer), distance), zero), one);
                const __m128i c = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(inside, _mm_set1_ps(255)), _mm_set1_ps(0.5f)));
                const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(c, c), _mm_packs_epi32(c, c));
                int had = 0;
                std::memcpy(&had, column + k, 4);
                const int now = _mm_cvtsi128_si32(_mm_max_epu8(bytes, _mm_cvtsi32_si128(had)));
                std::memcpy(column + k, &now, 4);
            }
#endif
            for (; k <= last - first; ++k) {
                const float py = static_cast<float>(first + k) + 0.5f - ay;
                const float f = std::clamp((px * dx + py * dy) * inverse, 0.0f, 1.0f);
                const float ox = px - f * dx;
                const float oy = py - f * dy;
                const float inside = std::clamp(outer - std::sqrt(ox * ox + oy * oy), 0.0f, 1.0f);
                column[k] = std::max(column[k], static_cast<std::uint8_t>(inside * 255 + 0.5f));
            }
        }
    }

    const std::uint32_t premultiplied = qPremultiply(color.rgba());
    const Rows rows(*image);
    for (int x = room.left(); x <= room.right(); ++x) {
        const auto i = static_cast<std::size_t>(x - room.left());
        for (int y = top[i]; y <= bottom[i]; ++y) {
            if (const std::uint8_t c = at(x, y)) blend(rows[y][x], premultiplied, c);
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
    const int x0 = std::max(room.left(), static_cast<int>(std::floor(left)));
    const int x1 = std::min(room.right(), static_cast<int>(std::ceil(right)) - 1);
    if (x0 > x1) return;
    // Each column's part of the area's width, and the series' height at the
    // middle of that part.
    std::vector<double> across, edge;
    std::size_t next = 1;
    for (int x = x0; x <= x1; ++x) {
        across.push_back(std::clamp(std::min(x + 1.0, right) - std::max(static_cast<double>(x), left), 0.0, 1.0));
        const double middle = std::clamp(x + 0.5, left, right);
        while (next + 1 < line.size() && line[next].x() < middle) ++next;
        double height = line.front().y();
        if (line.size() > 1) {
            const QPointF a = line[next - 1];
            const QPointF b = line[next];
            const double f = b.x() > a.x() ? std::clamp((middle - a.x()) / (b.x() - a.x()), 0.0, 1.0) : 1;
            height = a.y() + f * (b.y() - a.y());
        }
        edge.push_back(height);
    }
    // Row by row from the highest point down to the baseline.
    const double highest = *std::min_element(edge.begin(), edge.end());
    const int y0 = std::max(room.top(), static_cast<int>(std::floor(highest)));
    const int y1 = std::min(room.bottom(), static_cast<int>(std::ceil(base)) - 1);
    for (int y = y0; y <= y1; ++y) {
        std::uint32_t* row = rows[y];
        const std::uint32_t color = colors[y][0];
        const double bottom = std::min(y + 1.0, base);
        for (int x = x0; x <= x1; ++x) {
            const auto i = static_cast<std::size_t>(x - x0);
            const double down = bottom - std::max(static_cast<double>(y), edge[i]);
            if (down <= 0) continue;
            if (const std::uint8_t c = coverageOf(std::min(down, 1.0) * across[i])) blend(row[x], color, c);
        }
    }
}

}  // namespace morvane::raster
