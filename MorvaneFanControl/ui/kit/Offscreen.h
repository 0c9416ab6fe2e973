#pragma once
// Draws a widget into an image without showing it on a screen, at a chosen
// pixel scale (2 gives a Retina-like bitmap). The widget keeps its size.

#include <QImage>

class QWidget;

namespace morvane {

QImage renderOffscreen(QWidget& widget, qreal scale = 2.0);

}  // namespace morvane
