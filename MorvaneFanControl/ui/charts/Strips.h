#pragma once
// Drawing a long series (a path that runs left to right) into an image in
// narrow vertical strips, each strip from only the segments that reach into
// it. The rasterizer's work for a path grows with its length times its width
// in pixels; a strip's share is a strip's width times its part of the path,
// and the pixels are the same: what a segment farther than its pen's reach
// from a strip adds to the strip's pixels is nothing, so leaving it out (and
// ending the part with a cap there) changes none of them.
//
// Where the painter draws into anything else than an image of its own, or
// the path runs back and forth or has gaps (for a fill), these draw the path
// whole.

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <memory>
#include <vector>

namespace morvane::strips {

// Draws strokes and fills in strips into the image a painter draws into. The
// strips' painters begin on the first stroke or fill of a drawing and serve
// the next ones, each time set to the state a painter made for that one alone
// would have (the painter's transform, hints, composition, opacity and
// clip); they end with the drawing, and their images (with their paint
// engines' buffers) are kept for the next drawing into the same memory.
class Painters {
public:
    Painters() = default;
    // Strokes and fills for one drawing through painter.
    explicit Painters(QPainter& painter) { begin(painter); }
    ~Painters() { end(); }
    Painters(const Painters&) = delete;
    Painters& operator=(const Painters&) = delete;

    // What follows draws into painter's image, until end.
    void begin(QPainter& painter) { painter_ = &painter; }
    // Ends the strips' painters.
    void end();

    void stroke(const QPainterPath& path, const QPen& pen);
    void fillUnder(const QPainterPath& series, double baseline, double firstX, double lastX, const QBrush& brush);

private:
    // A painter on one strip of the image; while active, the state it began
    // with is saved, to go back to after each use.
    struct Strip {
        std::unique_ptr<QImage> image;
        std::unique_ptr<QPainter> painter = std::make_unique<QPainter>();
        void end();
    };
    template <typename Draw>
    void forEachStrip(QImage& image, const Draw& draw);
    QPainter& strip(std::size_t index, uchar* bits, int width, const QImage& image);

    QPainter* painter_ = nullptr;
    std::vector<Strip> strips_;
};

// Strokes path with pen.
void stroke(QPainter& painter, const QPainterPath& path, const QPen& pen);
// Fills the area between series and the horizontal line at baseline: series,
// then down to baseline at lastX, along it to firstX and back up.
void fillUnder(QPainter& painter, const QPainterPath& series, double baseline, double firstX, double lastX,
               const QBrush& brush);

}  // namespace morvane::strips
