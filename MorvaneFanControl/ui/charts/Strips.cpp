/*
 * Splits a path into subpaths and segments with their horizontal extents. Then, for each vertical
 * strip of the painter's image, it rebuilds a path from only the segments within reach of that
 * strip and draws it with a painter on that strip alone. Painters keeps one QImage and one
 * QPainter per strip, each image laid over the target's own memory at a byte offset, so strip
 * painters write straight into the target's pixels. Painters must be begun on a painter before
 * stroke or fillUnder; strip painters begin lazily in strip, go back to their saved state after
 * each draw, and finish in end or the destructor.
 */
#include "MorvaneFanControl/ui/charts/Strips.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <optional>
#include <vector>

namespace morvane::strips {

namespace {

// Device pixels a strip is wide.
constexpr int stripWidth = 96;
// Device pixels kept beyond what a pen reaches, for rounding.
constexpr double guard = 4;

// One piece of a path after its start point: a line or a curve, as elements
// [first, end) of the path, with the horizontal extent of all its points.
struct Segment {
    // Element indices: first is the line or curve element, end is one past its last point.
    int first = 0;
    int end = 0;
    // The extent spans the start point and every element, control points included; a cubic stays
    // inside the hull of its four points, so the curve never leaves [left, right].
    double left = 0;
    double right = 0;
};

// A run of segments after one move.
struct Subpath {
    // Index of the moveTo element that starts this subpath.
    int move = 0;
    std::vector<Segment> segments;
};

std::vector<Subpath> subpaths(const QPainterPath& path) {
    std::vector<Subpath> result;
    QPointF at;
    for (int i = 0; i < path.elementCount();) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            result.push_back({i, {}});
            at = e;
            ++i;
            continue;
        }
        // A curve takes three elements (the curve element and its two data elements); anything
        // else here is a line.
        const int count = e.isCurveTo() ? 3 : 1;
        // Both extents start at the previous end point, so a segment's range covers where it
        // begins.
        Segment segment{i, i + count, at.x(), at.x()};
        for (int k = i; k < i + count; ++k) {
            segment.left = std::min(segment.left, path.elementAt(k).x);
            segment.right = std::max(segment.right, path.elementAt(k).x);
        }
        // The segment's last element is its end point and the next segment's start.
        at = path.elementAt(i + count - 1);
        result.back().segments.push_back(segment);
        i += count;
    }
    return result;
}

// Copies elements [first, end) of from onto to's current subpath; first must be a line or curve
// element, not a data element, for the curves to stay in step.
void append(QPainterPath& to, const QPainterPath& from, int first, int end) {
    for (int k = first; k < end;) {
        const QPainterPath::Element e = from.elementAt(k);
        if (e.isCurveTo()) {
            to.cubicTo(e, from.elementAt(k + 1), from.elementAt(k + 2));
            k += 3;
        } else {
            to.lineTo(e);
            ++k;
        }
    }
}

// The segments of one subpath that reach into [left, right]: a contiguous
// run, with everything before it wholly on the left and everything after it
// wholly on the right. None when the subpath does not reach the range; all of
// it when it comes back across the range.
std::optional<std::pair<std::size_t, std::size_t>> reaching(const Subpath& subpath, double left, double right) {
    const auto& s = subpath.segments;
    std::size_t first = s.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i].right >= left && s[i].left <= right) {
            first = std::min(first, i);
            last = i;
        }
    }
    // Nothing of it comes near: it adds nothing there.
    if (first == s.size()) return std::nullopt;
    // A segment before the run that reaches left or beyond means the subpath came back toward the
    // range, so the run alone could miss pixels; the whole subpath is drawn instead.
    for (std::size_t i = 0; i < first; ++i)
        if (s[i].right >= left) return std::pair<std::size_t, std::size_t>{0, s.size()};
    for (std::size_t i = last + 1; i < s.size(); ++i)
        if (s[i].left <= right) return std::pair<std::size_t, std::size_t>{0, s.size()};
    // Example: spans [0,10], [10,20], [20,30] with range [12,18]: only the middle one overlaps,
    // the outer ones lie wholly left and right, and the result is {1, 2}.
    return std::pair<std::size_t, std::size_t>{first, last + 1};
}

// The image the painter draws into directly, at a scale without turns.
QImage* ownImage(QPainter& painter) {
    // Strip images share the target's bytes at 4 a pixel, and strips are cut in device columns
    // that map to horizontal ranges only under a positive scale without turns.
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || !painter.paintEngine() ||
        painter.paintEngine()->type() != QPaintEngine::Raster)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (!image->isDetached() || image->depth() != 32) return nullptr;
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0) return nullptr;
    return image;
}

double reach(const QPen& pen, const QTransform& device) {
    // Pens narrower than 1 (width 0 included) count as 1 wide. Example: width 2, round joins,
    // device scale 2: 1 × 1.5 + 4 / 2 = 3.5 units.
    const double half = std::max(pen.widthF(), 1.0) / 2;
    const double joins =
        pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin ? std::max(pen.miterLimit(), 1.5) : 1.5;
    return half * joins + guard / device.m11();
}

}  // namespace

void Painters::Strip::end() {
    // A strip that never began, or already ended, has nothing saved to restore.
    if (!painter->isActive()) return;
    painter->restore();
    painter->end();
}

void Painters::end() {
    for (Strip& strip : strips_) strip.end();
    painter_ = nullptr;
}

QPainter& Painters::strip(std::size_t index, uchar* bits, int width, const QImage& image) {
    if (index >= strips_.size()) strips_.resize(index + 1);
    Strip& strip = strips_[index];
    const QImage* kept = strip.image.get();
    // The image is reused only when it covers the same memory with the same geometry and format;
    // otherwise its painter ends before the image it paints on is replaced.
    if (!kept || kept->constBits() != bits || kept->width() != width || kept->height() != image.height() ||
        kept->bytesPerLine() != image.bytesPerLine() || kept->format() != image.format()) {
        strip.end();
        strip.image = std::make_unique<QImage>(bits, width, image.height(), image.bytesPerLine(), image.format());
    }
    if (!strip.painter->isActive()) {
        strip.painter->begin(strip.image.get());
        // This save records the fresh state that forEachStrip restores after each draw.
        strip.painter->save();
    }
    return *strip.painter;
}

// Calls draw for each strip of the painter's image with a painter on that
// strip alone (the same transform, hints and clip) and the strip's horizontal
// extent in the painter's coordinates.
template <typename Draw>
void Painters::forEachStrip(QImage& image, const Draw& draw) {
    const QTransform device = painter_->deviceTransform();
    QRect clip = image.rect();
    // The clip is taken in device pixels and limited to the image.
    if (painter_->hasClipping()) clip &= device.mapRect(painter_->clipBoundingRect()).toAlignedRect();
    uchar* bits = image.bits();
    std::size_t index = 0;
    // Strips are cut every 96 pixels from the clip's left edge; the last one may be narrower.
    for (int x0 = std::max(clip.left(), 0); x0 <= clip.right(); x0 += stripWidth, ++index) {
        const int width = std::min(stripWidth, clip.right() + 1 - x0);
        // Each strip's image begins x0 pixels into every row, at 4 bytes a pixel, with the
        // target's row stride.
        QPainter& p = strip(index, bits + static_cast<qsizetype>(x0) * 4, width, image);
        p.setRenderHints(painter_->renderHints());
        p.setCompositionMode(painter_->compositionMode());
        p.setOpacity(painter_->opacity());
        // Set before the transform, while the restored state has none, so the clip is in the
        // strip's own pixels.
        p.setClipRect(QRect(0, clip.top(), width, clip.height()));
        p.setTransform(device * QTransform::fromTranslate(-x0, 0));
        // Strip columns mapped back to painter units. Example: dx 10, scale 2, x0 96, width 96:
        // left 43, right 91.
        draw(p, (x0 - device.dx()) / device.m11(), (x0 + width - device.dx()) / device.m11());
        // Back to the state saved after begin, then saved again for the next use.
        p.restore();
        p.save();
    }
}

void Painters::stroke(const QPainterPath& path, const QPen& pen) {
    QImage* image = ownImage(*painter_);
    if (!image) {
        painter_->setPen(pen);
        painter_->drawPath(path);
        return;
    }
    const std::vector<Subpath> parts = subpaths(path);
    const double margin = reach(pen, painter_->deviceTransform());
    std::vector<std::pair<const Subpath*, std::pair<std::size_t, std::size_t>>> runs;
    forEachStrip(*image, [&](QPainter& p, double left, double right) {
        runs.clear();
        int elements = 0;
        for (const Subpath& part : parts) {
            // Widening the range by the pen's reach keeps every segment whose stroke can touch the
            // strip.
            const auto run = reaching(part, left - margin, right + margin);
            if (!run) continue;
            runs.push_back({&part, *run});
            const auto& s = part.segments;
            // One moveTo per run plus its elements, so the piece is reserved once.
            elements += 1 + (run->first < run->second ? s[run->second - 1].end - s[run->first].first : 0);
        }
        QPainterPath piece;
        piece.reserve(elements);
        for (const auto& [part, run] : runs) {
            const auto& s = part->segments;
            // A run starting inside its subpath starts at the end point of the segment before it,
            // so the piece follows the path exactly; its cap there lies beyond the strip's margin.
            const QPointF start = run.first == 0 ? QPointF(path.elementAt(part->move))
                                                 : QPointF(path.elementAt(s[run.first - 1].end - 1));
            piece.moveTo(start);
            if (run.first < run.second) append(piece, path, s[run.first].first, s[run.second - 1].end);
        }
        // A strip no subpath reaches draws nothing.
        if (piece.isEmpty()) return;
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(piece);
    });
}

void Painters::fillUnder(const QPainterPath& series, double baseline, double firstX, double lastX,
                         const QBrush& brush) {
    const auto whole = [&](QPainter& p) {
        QPainterPath area = series;
        area.lineTo(lastX, baseline);
        area.lineTo(firstX, baseline);
        area.closeSubpath();
        p.fillPath(area, brush);
    };
    QImage* image = ownImage(*painter_);
    const std::vector<Subpath> parts = subpaths(series);
    // Cutting the area into strips holds only for a single subpath with segments; anything else is
    // filled whole through the painter.
    if (!image || parts.size() != 1 || parts.front().segments.empty()) {
        whole(*painter_);
        return;
    }
    const Subpath& part = parts.front();
    // A fill has no pen width, so only the guard widens the range.
    const double margin = guard / painter_->deviceTransform().m11();
    forEachStrip(*image, [&](QPainter& p, double left, double right) {
        const auto run = reaching(part, left - margin, right + margin);
        if (!run) return;
        const auto& s = part.segments;
        // A subpath that comes back across the strip is filled whole on this strip.
        if (run->first == 0 && run->second == s.size()) {
            whole(p);
            return;
        }
        // The run, closed down to the baseline beside the strip.
        const QPointF start(series.elementAt(run->first == 0 ? part.move : s[run->first - 1].end - 1));
        const QPointF end(series.elementAt(s[run->second - 1].end - 1));
        QPainterPath area;
        // The run's elements plus the moveTo, two lines and the close.
        area.reserve(s[run->second - 1].end - s[run->first].first + 4);
        area.moveTo(start);
        append(area, series, s[run->first].first, s[run->second - 1].end);
        // The drops to the baseline sit at the run's end points, which lie beyond the margin
        // because the neighbouring segments lie wholly outside it; at the series' own ends they
        // use lastX and firstX, as the whole area does.
        area.lineTo(run->second == s.size() ? lastX : end.x(), baseline);
        area.lineTo(run->first == 0 ? firstX : start.x(), baseline);
        area.closeSubpath();
        p.fillPath(area, brush);
    });
}

// A Painters for this one call; its destructor ends the strip painters, so nothing is kept between
// calls.
void stroke(QPainter& painter, const QPainterPath& path, const QPen& pen) { Painters(painter).stroke(path, pen); }

void fillUnder(QPainter& painter, const QPainterPath& series, double baseline, double firstX, double lastX,
               const QBrush& brush) {
    Painters(painter).fillUnder(series, baseline, firstX, lastX, brush);
}

}  // namespace morvane::strips
