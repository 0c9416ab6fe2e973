/*
 * Draws the logotype at a scale set by one size: sizes() derives three font sizes and a lift from
 * it, and fontsFor() turns those into display fonts. sizeHint() and paintEvent() measure with the
 * same fonts, so the hinted box matches what is painted. The tilde is painted as a path filled
 * with a horizontal accent-to-accent2 gradient, centred on the widget's middle and then raised.
 * The brand word and the title stack to its right after a fixed gap, and the pair is centred on
 * the same middle.
 */
#include "MorvaneFanControl/ui/kit/BrandMark.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"

namespace morvane {

namespace {

constexpr double brandSpacing = 7;
const QString tilde = QStringLiteral("~");
const QString brand = QStringLiteral("Morvane");
const QString brandTitle = QStringLiteral("Fan Control");

struct Fonts {
    QFont tilde, brand, title;
};

Fonts fontsFor(const BrandMark::Sizes& sizes) {
    return {kit::displayFont(sizes.tilde, QFont::Bold), kit::displayFont(sizes.brand, QFont::Medium),
            kit::displayFont(sizes.title, QFont::Bold)};
}

}  // namespace

BrandMark::BrandMark(double size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Each part scales with size; for size 10 the tilde is 16, the brand word 7.2, the title 10 and
// the lift 0.8.
BrandMark::Sizes BrandMark::sizes(double size) { return {1.6 * size, 0.72 * size, size, 0.08 * size}; }

QSize BrandMark::sizeHint() const {
    const auto f = fontsFor(sizes(size_));
    const QFontMetricsF t(f.tilde), b(f.brand), c(f.title);
    // The tilde's advance, the gap, then the wider of the two stacked words.
    const double width = t.horizontalAdvance(tilde) + brandSpacing +
                         std::max(b.horizontalAdvance(brand), c.horizontalAdvance(brandTitle));
    // The words stack, so their heights add; the tilde stands beside them, so only the taller side
    // counts.
    const double height = std::max(t.height(), b.height() + c.height());
    // Rounded up so fractional metrics never clip the last pixel.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto s = sizes(size_);
    const auto f = fontsFor(s);
    const QFontMetricsF t(f.tilde), b(f.brand), c(f.title);
    const double middle = height() / 2.0;

    // "~", filled with the accent gradient across its own width, lifted.
    QPainterPath path;
    // middle - height/2 + ascent is the baseline that centres the tilde's line box on the middle;
    // lift then raises it.
    path.addText(QPointF(0, middle - t.height() / 2 + t.ascent() - s.lift), f.tilde, tilde);
    const QRectF box = path.boundingRect();
    // The gradient spans the glyph's own bounds, not the widget, so both end colours land on the
    // tilde.
    QLinearGradient gradient(box.left(), 0, box.right(), 0);
    gradient.setColorAt(0, kit::color(Palette::Field::accent, this));
    gradient.setColorAt(1, kit::color(Palette::Field::accent2, this));
    painter.fillPath(path, gradient);

    const double x = t.horizontalAdvance(tilde) + brandSpacing;
    // Top of the brand-over-title pair, chosen so the pair is centred on the middle.
    const double top = middle - (b.height() + c.height()) / 2;
    painter.setFont(f.brand);
    painter.setPen(kit::color(Palette::Field::muted, this));
    painter.drawText(QPointF(x, top + b.ascent()), brand);
    painter.setFont(f.title);
    painter.setPen(kit::color(Palette::Field::text, this));
    painter.drawText(QPointF(x, top + b.height() + c.ascent()), brandTitle);
}

}  // namespace morvane
