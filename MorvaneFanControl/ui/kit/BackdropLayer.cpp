#include "MorvaneFanControl/ui/kit/BackdropLayer.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace morvane {

namespace {

// Unchanged pixels shorter than this between two changed runs are copied with them.
constexpr int joinGap = 16;

// The image the painter draws into, when its pixels can be read and copied
// back one to one.
const QImage* targetImage(QPainter& painter) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return nullptr;
    const QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    const auto* image = static_cast<const QImage*>(device);
    const QImage::Format format = image->format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

bool powerOfTwo(double scale) {
    int exponent = 0;
    return scale > 0 && std::frexp(scale, &exponent) == 0.5;
}

// Logical to device coordinates as a scale by a power of two and a shift by
// whole pixels: the layer's pixels then fall onto the target's one to one,
// and everything computed in device coordinates is computed exactly alike.
bool blittable(const QTransform& device) {
    return device.type() <= QTransform::TxScale && device.m11() == device.m22() && powerOfTwo(device.m11()) &&
           device.dx() == std::floor(device.dx()) && device.dy() == std::floor(device.dy());
}

const std::uint32_t* pixelRow(const QImage& image, int y, int x) {
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)) + x;
}

#ifdef __SSE2__
// The bits in which sixteen pixels from at differ from wanted, folded into one vector.
__m128i differences16(const std::uint32_t* at, __m128i wanted) {
    const auto* pixels = reinterpret_cast<const __m128i*>(at);
    const __m128i a = _mm_xor_si128(_mm_loadu_si128(pixels), wanted);
    const __m128i b = _mm_xor_si128(_mm_loadu_si128(pixels + 1), wanted);
    const __m128i c = _mm_xor_si128(_mm_loadu_si128(pixels + 2), wanted);
    const __m128i d = _mm_xor_si128(_mm_loadu_si128(pixels + 3), wanted);
    return _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
}

bool isZero(__m128i bits) { return _mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) == 0xffff; }
#endif

// Whether pixels [from, to) of row all hold value.
bool allEqual(const std::uint32_t* row, std::uint32_t from, std::uint32_t to, std::uint32_t value) {
    std::uint32_t x = from;
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(value));
    __m128i differs = _mm_setzero_si128();
    for (; x + 16 <= to; x += 16) differs = _mm_or_si128(differs, differences16(row + x, wanted));
    if (!isZero(differs)) return false;
#endif
    std::uint32_t rest = 0;
    for (; x < to; ++x) rest |= row[x] ^ value;
    return rest == 0;
}

// The first x in [from, to) where row holds value (equal) or does not (!equal); to when there is none.
std::uint32_t findFrom(const std::uint32_t* row, std::uint32_t from, std::uint32_t to, std::uint32_t value,
                       bool equal) {
    std::uint32_t x = from;
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(value));
    // A run of the value is mostly long (a card's background): sixteen pixels
    // at a time while all of them hold it.
    if (!equal) {
        for (; x + 16 <= to; x += 16) {
            if (!isZero(differences16(row + x, wanted))) break;
        }
    }
    // Four pixels at a time while all four are on the other side.
    const int skip = equal ? 0 : 0xffff;
    for (; x + 4 <= to; x += 4) {
        const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(at, wanted)) != skip) break;
    }
#endif
    while (x < to && (row[x] == value) != equal) ++x;
    return x;
}

}  // namespace

void BackdropLayer::Backdrop::take(const QImage& image, int top) {
    values_.clear();
    ends_.clear();
    rowStarts_.clear();
    rowStarts_.reserve(static_cast<std::size_t>(image.height() - top) + 1);
    const int width = image.width();
    for (int y = top; y < image.height(); ++y) {
        rowStarts_.push_back(values_.size());
        const std::uint32_t* row = pixelRow(image, y, 0);
        for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(width);) {
            const std::uint32_t value = row[x];
            const std::uint32_t end = findFrom(row, x + 1, static_cast<std::uint32_t>(width), value, false);
            values_.push_back(value);
            ends_.push_back(end);
            x = end;
        }
    }
    rowStarts_.push_back(values_.size());
    opaque_ = std::all_of(values_.begin(), values_.end(), [](std::uint32_t value) { return value >> 24 == 0xff; });
}

template <typename Visit>
bool BackdropLayer::Backdrop::eachRunWithin(const QRect& pixels, const QRegion& within, const Visit& visit) const {
    for (const QRect& rect : within) {
        const auto left = static_cast<std::uint32_t>(rect.left() - pixels.x());
        const auto right = static_cast<std::uint32_t>(rect.right() + 1 - pixels.x());
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const auto index = static_cast<std::size_t>(y - pixels.top());
            std::uint32_t start = 0;
            for (std::size_t run = rowStarts_[index]; run < rowStarts_[index + 1] && start < right; ++run) {
                const std::uint32_t end = ends_[run];
                if (end > left && !visit(y, std::max(start, left), std::min(end, right), values_[run])) return false;
                start = end;
            }
        }
    }
    return true;
}

bool BackdropLayer::Backdrop::matches(const QImage& target, const QRect& pixels, const QRegion& within) const {
    if (rowStarts_.size() != static_cast<std::size_t>(pixels.height()) + 1) return false;
    return eachRunWithin(pixels, within, [&](int y, std::uint32_t from, std::uint32_t to, std::uint32_t value) {
        return allEqual(pixelRow(target, y, pixels.x()), from, to, value);
    });
}

std::optional<std::uint32_t> BackdropLayer::Backdrop::onlyValueWithin(const QRect& pixels,
                                                                      const QRegion& within) const {
    std::optional<std::uint32_t> only;
    const bool one = eachRunWithin(pixels, within, [&only](int, std::uint32_t, std::uint32_t, std::uint32_t value) {
        if (!only) only = value;
        return *only == value;
    });
    return one ? only : std::nullopt;
}

void BackdropLayer::Backdrop::differences(const std::uint32_t* row, int index, std::vector<int>& out) const {
    const auto i = static_cast<std::size_t>(index);
    std::uint32_t x = 0;
    for (std::size_t run = rowStarts_[i]; run < rowStarts_[i + 1]; ++run) {
        const std::uint32_t value = values_[run];
        const std::uint32_t end = ends_[run];
        while (x < end) {
            x = findFrom(row, x, end, value, false);
            if (x == end) break;
            const auto from = static_cast<int>(x);
            x = findFrom(row, x, end, value, true);
            if (!out.empty() && from - out.back() < joinGap) {
                out.back() = static_cast<int>(x);
            } else {
                out.push_back(from);
                out.push_back(static_cast<int>(x));
            }
        }
    }
}

void BackdropLayer::invalidate() {
    for (Layer& layer : layers_) layer.current = false;
}

BackdropLayer::Layer& BackdropLayer::layerFor(const QImage& target, const QRect& pixels, const QTransform& device) {
    const auto samePlace = [&](const Layer& layer) {
        return !layer.drawn.isNull() && layer.drawn.format() == target.format() && layer.pixels == pixels &&
               layer.device == device;
    };
    for (Layer& layer : layers_)
        if (samePlace(layer)) return layer;
    return *std::min_element(layers_.begin(), layers_.end(),
                             [](const Layer& a, const Layer& b) { return a.used < b.used; });
}

const BackdropLayer::Layer* BackdropLayer::twinOf(const Layer& layer, const QImage& target, const QRect& pixels,
                                                  const QRegion& clip, const QTransform& device) const {
    const Layer& other = &layer == &layers_[0] ? layers_[1] : layers_[0];
    if (!other.current || other.pixels != pixels || other.device != device) return nullptr;
    const auto opaqueFormat = [](QImage::Format format) {
        return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
    };
    const bool alike = other.drawn.format() == target.format() ||
                       (opaqueFormat(other.drawn.format()) && opaqueFormat(target.format()) && other.beneath.opaque());
    return alike && other.beneath.matches(target, pixels, clip) ? &other : nullptr;
}

void BackdropLayer::takeFrom(Layer& layer, const Layer& twin, QImage::Format format) {
    // The twin's rows in this layer's own memory and format.
    if (layer.drawn.size() != twin.drawn.size() || layer.drawn.format() != format)
        layer.drawn = QImage(twin.drawn.size(), format);
    const auto bytes = static_cast<std::size_t>(twin.pixels.width()) * sizeof(std::uint32_t);
    for (int y = twin.pixels.top(); y <= twin.pixels.bottom(); ++y)
        std::memcpy(layer.drawn.scanLine(y), twin.drawn.constScanLine(y), bytes);
    layer.beneath = twin.beneath;
    layer.changed = twin.changed;
    layer.pixels = twin.pixels;
    layer.device = twin.device;
    layer.current = true;
}

void BackdropLayer::drawAnew(Layer& layer, const QImage& target, const QRect& pixels, const QRegion& clip,
                             const QTransform& device, const Draw& draw) {
    // The layer's rows are the target's rows. Only the rows from pixels.top()
    // on are used: the ones above are never touched, nor are their pages.
    const QSize size(pixels.width(), pixels.bottom() + 1);
    if (layer.drawn.size() != size || layer.drawn.format() != target.format())
        layer.drawn = QImage(size, target.format());
    const auto bytes = static_cast<std::size_t>(pixels.width()) * sizeof(std::uint32_t);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        std::memcpy(layer.drawn.scanLine(y), pixelRow(target, y, pixels.x()), bytes);
    layer.beneath.take(layer.drawn, pixels.top());
    // Beyond the clip the target holds whatever was drawn there last. Where
    // the clip holds one value, the layer is drawn over it everywhere.
    if (clip != QRegion(pixels)) {
        if (const auto only = layer.beneath.onlyValueWithin(pixels, clip)) {
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                std::fill_n(reinterpret_cast<std::uint32_t*>(layer.drawn.scanLine(y)), pixels.width(), *only);
            layer.beneath.take(layer.drawn, pixels.top());
        }
    }

    QPainter painter(&layer.drawn);
    // The target is clipped to the widget: the layer is, at the same place.
    painter.setClipRect(QRect(0, pixels.top(), pixels.width(), pixels.height()));
    painter.setTransform(device * QTransform::fromTranslate(-pixels.x(), 0));
    draw(painter);
    painter.end();

    layer.changed.clear();
    std::vector<int> runs;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        runs.clear();
        layer.beneath.differences(pixelRow(layer.drawn, y, 0), y - pixels.top(), runs);
        for (std::size_t i = 0; i + 1 < runs.size(); i += 2) layer.changed.push_back({y, runs[i], runs[i + 1]});
    }
    layer.pixels = pixels;
    layer.device = device;
    layer.current = true;
    ++draws_;
}

void BackdropLayer::paint(QPainter& painter, const QRectF& area, const Draw& draw) {
    const QImage* target = targetImage(painter);
    const QTransform device = painter.deviceTransform();
    if (!keeping_ || !target || !blittable(device) || painter.opacity() != 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        painter.save();
        draw(painter);
        painter.restore();
        return;
    }
    const QRect pixels = device.mapRect(area).toAlignedRect() & target->rect();
    if (pixels.isEmpty()) return;
    // Where the painter may draw, in device pixels.
    QRegion clip = painter.paintEngine()->systemClip();
    if (clip.isEmpty()) clip = QRegion(target->rect());
    if (painter.hasClipping()) clip &= device.map(painter.clipRegion());
    clip &= QRegion(pixels);
    if (clip.isEmpty()) return;

    Layer& layer = layerFor(*target, pixels, device);
    if (!layer.current || !layer.beneath.matches(*target, pixels, clip)) {
        if (const Layer* twin = twinOf(layer, *target, pixels, clip, device)) {
            takeFrom(layer, *twin, target->format());
        } else {
            drawAnew(layer, *target, pixels, clip, device, draw);
        }
    }
    layer.used = ++paints_;

    // The target holds what lay beneath already: only the pixels the drawing
    // changed are copied. The painter draws into the same memory.
    auto* bits = const_cast<uchar*>(target->constBits());
    const qsizetype stride = target->bytesPerLine();
    const auto& changed = layer.changed;
    for (const QRect& rect : clip) {
        auto span =
            std::lower_bound(changed.begin(), changed.end(), rect.top(), [](const Span& s, int y) { return s.y < y; });
        for (; span != changed.end() && span->y <= rect.bottom(); ++span) {
            const int from = std::max(pixels.x() + span->from, rect.left());
            const int to = std::min(pixels.x() + span->to, rect.right() + 1);
            if (from >= to) continue;
            std::memcpy(bits + span->y * stride + static_cast<qsizetype>(from) * 4,
                        pixelRow(layer.drawn, span->y, from - pixels.x()),
                        static_cast<std::size_t>(to - from) * sizeof(std::uint32_t));
        }
    }
}

}  // namespace morvane
