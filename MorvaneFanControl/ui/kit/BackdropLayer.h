#pragma once
// A drawing kept together with what lay beneath it on the target: drawn once
// over a copy of the target's pixels, and put back (copied, not blended)
// where the painter may draw while the pixels there are unchanged. What it
// puts back is what drawing straight onto the target gives, pixel for pixel:
// the same primitives blended over the same pixels, at the same device scale,
// on the same device rows (a vertical gradient's colour is computed from the
// row), shifted by whole pixels.
//
// Only the pixels where the painter may draw are compared and put back, so a
// widget redrawn piece by piece (a ring whose arc moves) keeps its layer. A
// layer drawn for a piece whose pixels all hold one value (a card's
// background) is drawn over that value everywhere: it then serves every
// later piece over the same value.
//
// It keeps a layer only where it can read the target: an image of 32 bits a
// pixel (a backing store, a render into an image) at a device scale of a
// power of two, shifted by whole pixels. Elsewhere (a pixmap on another
// platform, a printer, a fractional scale) it draws straight. It keeps one
// layer for each of two kinds of target (a window's backing store and an
// image rendered into), so that drawing both in turn draws neither anew; and
// when the drawing changed, the second takes the first's pixels when they lie
// at the same place over the same pixels (opaque ones, where one kind holds
// 32-bit RGB and the other premultiplied ARGB: the raster engine blends
// both alike).

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace morvane {

class BackdropLayer {
public:
    using Draw = std::function<void(QPainter&)>;

    // Puts onto painter's target what draw gives over area (in the painter's
    // coordinates): from a kept layer when it was drawn at the same place and
    // scale over the pixels the painter may draw on now and the drawing did
    // not change since; else draws anew. draw must not reach beyond area, and
    // sets what it uses of the painter (pen, brush, hints).
    void paint(QPainter& painter, const QRectF& area, const Draw& draw);
    // What draw draws changed: the next paint draws anew.
    void invalidate();
    // How many times a layer was drawn anew.
    int draws() const { return draws_; }
    // Off: every paint draws straight onto the target (what the layer must equal).
    void setKeeping(bool keeping) { keeping_ = keeping; }

private:
    // The target's pixels beneath a layer, row by row as runs of one value:
    // a card or window background is a few runs a row.
    class Backdrop {
    public:
        // The rows top... of image.
        void take(const QImage& image, int top);
        // The same as the target's pixels within (a part of pixels, the place it was taken from).
        bool matches(const QImage& target, const QRect& pixels, const QRegion& within) const;
        // The one value it holds within, when it holds only one there.
        std::optional<std::uint32_t> onlyValueWithin(const QRect& pixels, const QRegion& within) const;
        // Where row (from top) of image differs from it: [from, to) pairs appended to out.
        void differences(const std::uint32_t* row, int index, std::vector<int>& out) const;
        // Every pixel of it is opaque.
        bool opaque() const { return opaque_; }

    private:
        // Calls visit(row, from, to, value) for each part of a run that lies
        // within, as offsets from pixels, until visit returns false; whether
        // none did.
        template <typename Visit>
        bool eachRunWithin(const QRect& pixels, const QRegion& within, const Visit& visit) const;

        bool opaque_ = false;
        std::vector<std::uint32_t> values_;
        std::vector<std::uint32_t> ends_;
        std::vector<std::size_t> rowStarts_;
    };

    // A run of pixels of a layer row that differ from what lay beneath.
    struct Span {
        int y = 0;
        int from = 0;
        int to = 0;
    };

    struct Layer {
        // The target's rows 0...pixels.bottom() and columns of pixels; the rows above pixels are not used.
        QImage drawn;
        Backdrop beneath;
        std::vector<Span> changed;
        QRect pixels;
        QTransform device;
        bool current = false;
        std::uint64_t used = 0;
    };

    Layer& layerFor(const QImage& target, const QRect& pixels, const QTransform& device);
    // The other layer when it holds what drawing anew into layer would give.
    const Layer* twinOf(const Layer& layer, const QImage& target, const QRect& pixels, const QRegion& clip,
                        const QTransform& device) const;
    static void takeFrom(Layer& layer, const Layer& twin, QImage::Format format);
    void drawAnew(Layer& layer, const QImage& target, const QRect& pixels, const QRegion& clip,
                  const QTransform& device, const Draw& draw);

    std::array<Layer, 2> layers_;
    std::uint64_t paints_ = 0;
    int draws_ = 0;
    bool keeping_ = true;
};

}  // namespace morvane
