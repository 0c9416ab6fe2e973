#pragma once
// Drawing a chart's series straight into the image a painter draws into, at
// a small part of the cost of the painter's own antialiased strokes: a line
// of round caps and joins as the pixels within its half width of the path
// (curves cut into straight pieces finer than a tenth of a pixel), each
// pixel covered by how far its centre lies inside that reach; an area under
// a series column by column. Inside a line or an area, the pixels are those
// the painter gives; only the antialiased edges differ, by a little.
//
// Where the painter draws into anything else than a 32-bit image, or turns
// it, these draw through the painter.

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPainterPath>

namespace morvane::raster {

// Strokes path with a line width wide, with round caps and joins, in color.
void stroke(QPainter& painter, const QPainterPath& path, double width, const QColor& color);
// Fills the area between series (one subpath running left to right) and the
// horizontal line at baseline: series, then down to baseline at lastX, along
// it to firstX and back up; brush is a colour or a gradient.
void fillUnder(QPainter& painter, const QPainterPath& series, double baseline, double firstX, double lastX,
               const QBrush& brush);

}  // namespace morvane::raster
