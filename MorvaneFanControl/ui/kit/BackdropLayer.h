#pragma once
// A drawing kept as a transparent image of its own and composited over
// whatever lies beneath it on every paint: drawn again only when it changed
// (invalidate) or lands on other device pixels than before (another size,
// device scale, row or fraction of a pixel). The image's pixels fall onto the
// target's one to one, on the same device rows (a vertical gradient's colour
// is computed from the row), so what the target shows differs from drawing
// straight onto it only by the rounding of a blend in two steps, which only
// partly covered pixels (the antialiased edges) show.

#include <QImage>
#include <QTransform>
#include <functional>

class QPainter;

namespace morvane {

class BackdropLayer {
public:
    using Draw = std::function<void(QPainter&)>;

    // Composites onto painter's target what draw gives over area (in the
    // painter's coordinates), drawn anew when needed. draw must not reach
    // beyond area, and sets what it uses of the painter (pen, brush, hints).
    void paint(QPainter& painter, const QRectF& area, const Draw& draw);
    // What draw draws changed: the next paint draws anew.
    void invalidate() { current_ = false; }
    // How many times the layer was drawn anew.
    int draws() const { return draws_; }
    // Off: every paint draws anew.
    void setKeeping(bool keeping) { keeping_ = keeping; }

private:
    QImage image_;
    // From the painter's coordinates to the image's pixels.
    QTransform placed_;
    bool current_ = false;
    bool keeping_ = true;
    int draws_ = 0;
};

}  // namespace morvane
