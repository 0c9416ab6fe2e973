#pragma once
// What the interface tests share: the bundle's resources (texts, fonts,
// symbols) in English, rendering a widget offscreen, and colour comparison.

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdlib>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::kittest {

// Points the resources at the built bundle and chooses English, once.
inline void useBundle() {
    static const bool done = [] {
        setenv("MORVANE_RESOURCES", MORVANE_BUNDLE_DIR "/Contents/Resources", 1);
        Theme::registerFonts();
        L10n::set("en");
        return true;
    }();
    (void)done;
}

// The widget as it draws itself now, over a transparent background.
inline QImage draw(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The widget drawn at size in the given appearance.
inline QImage render(QWidget& widget, QSize size, Appearance appearance = Appearance::dark) {
    kit::setAppearance(&widget, appearance);
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(size);
    widget.show();
    return draw(widget);
}

// Fills image with a colour that changes from row to row and column to column,
// as what lies beneath a widget may.
inline void backdrop(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] = qRgb(40 + y % 60, 44 + (x / 64) % 4, 52 + y % 7);
    }
}

// widget drawn at ratio over a backdrop of another colour on every row, at an
// odd place: 7, 13 in an image 20 by 30 larger.
inline QImage drawnOverBackdrop(QWidget& widget, qreal ratio) {
    QImage image((widget.size() + QSize(20, 30)) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    backdrop(image);
    widget.render(&image, QPoint(7, 13), QRegion(), QWidget::DrawChildren);
    return image;
}

inline QColor palette(Palette::Field field, Appearance appearance) { return Theme::hex(field)->resolve(appearance); }

// The same colour within tolerance per channel (antialiasing and gradients blur
// edges); opacity is not compared, since edges over a transparent background
// keep their colour at partial coverage.
inline bool near(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace morvane::kittest
