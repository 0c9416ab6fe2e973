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
#include <QPainterPath>
#include <QPen>

class QPainter;

namespace morvane::strips {

// Strokes path with pen.
void stroke(QPainter& painter, const QPainterPath& path, const QPen& pen);
// Fills the area between series and the horizontal line at baseline: series,
// then down to baseline at lastX, along it to firstX and back up.
void fillUnder(QPainter& painter, const QPainterPath& series, double baseline, double firstX, double lastX,
               const QBrush& brush);

}  // namespace morvane::strips
