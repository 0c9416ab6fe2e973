/*
 * Draws a theme chooser button: a miniature page painted in the swatch theme's own palette, and
 * below it the theme's title, with a check symbol when selected. The palette follows the
 * appearance where the swatch is shown, except dark-only themes. Clicking runs the action given at
 * construction, while setSelected only changes the look. sizeHint and minimumSizeHint are built
 * from the same padding, preview and tile sizes that paintEvent and paintPreview draw with, so
 * they must change together.
 */
#include "MorvaneFanControl/ui/kit/ThemeSwatch.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/Symbols.h"
#include "MorvaneFanControl/ui/kit/Text.h"

namespace morvane {

namespace {

constexpr double padding = 8;
constexpr double swatchSpacing = 8;
constexpr double previewRadius = 8;
constexpr double titleSpacing = 6;
constexpr double checkSize = 12;

QFont swatchTitleFont(bool selected) { return kit::systemFont(12, selected ? QFont::DemiBold : QFont::Normal); }

// Measured with the selected, heavier font, so the row keeps one height whether or not the swatch
// is selected.
double titleRowHeight() {
    return std::max(QFontMetricsF(swatchTitleFont(true)).height(), kit::Symbols::side(checkSize));
}

// The preview: the theme's background, its accent bar, two sample tiles and
// a sample text, all in the previewed palette P.
void paintPreview(QPainter& painter, const QRectF& area, const Palette& p) {
    painter.fillPath(kit::roundedRect(area, previewRadius), rgb(p.background));

    // Contents sit 8 points in from the preview's corner: a 54 by 5 accent bar, then a gap of 6.
    const double x = area.left() + 8;
    double y = area.top() + 8;
    const QRectF bar(x, y, 54, 5);
    painter.fillPath(kit::capsule(bar), kit::horizontalGradient(bar, rgb(p.accent), rgb(p.accent2)));
    y += 5 + 6;

    const QFont sample = kit::systemFont(9, QFont::Bold);
    painter.setFont(sample);
    // Captures y by reference, so each tile is drawn at the current row. Tiles are 34 by 22, and
    // the second starts 5 to the right of the first.
    const auto tile = [&](double left, const QString& text, std::uint32_t color) {
        const QRectF box(left, y, 34, 22);
        painter.fillPath(kit::roundedRect(box, 4), rgb(p.tile));
        painter.setPen(rgb(color));
        painter.drawText(box, Qt::AlignCenter, text);
    };
    tile(x, QStringLiteral("72°"), p.heatHot);
    tile(x + 34 + 5, QStringLiteral("48°"), p.heatCool);
    // After the tiles, y is the preview top plus 8 + 11 + 28 = 47, and the sample text's baseline
    // lies one ascent below that.
    y += 22 + 6;

    const QFont aa = kit::systemFont(10, QFont::DemiBold);
    painter.setFont(aa);
    painter.setPen(rgb(p.text));
    painter.drawText(QPointF(x, y + QFontMetricsF(aa).ascent()), QStringLiteral("Aa"));

    // Drawn last so the border lies over the fills beneath it.
    kit::innerBorder(painter, area, previewRadius, rgb(p.line));
}

}  // namespace

ThemeSwatch::ThemeSwatch(AppTheme theme, bool selected, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), theme_(theme), selected_(selected), action_(std::move(action)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    kit::giveFocusRing(this, radius);
    setText(kit::qs(theme_.title()));
    // An empty action makes a click do nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

void ThemeSwatch::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

const Palette& ThemeSwatch::palette(AppTheme theme, Appearance scheme) {
    // Palette::of already gives the one variant of the dark-only themes.
    return Palette::of(theme, theme.darkOnly() ? Appearance::dark : scheme);
}

const Palette& ThemeSwatch::palette() const { return palette(theme_, kit::appearance(this)); }

QSize ThemeSwatch::sizeHint() const {
    // Example: with a title row 16 high, the height is 16 + 74 + 8 + 16 = 114.
    const double height = 2 * padding + previewHeight + swatchSpacing + titleRowHeight();
    return {140, static_cast<int>(std::ceil(height))};
}

// 16 + 8 + 34 + 5 + 34 + 8 = 105, the preview's inset, two tiles and their gap.
QSize ThemeSwatch::minimumSizeHint() const {
    // Room for the two sample tiles.
    return {static_cast<int>(2 * padding + 8 + 34 + 5 + 34 + 8), sizeHint().height()};
}

void ThemeSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    if (selected_) painter.fillPath(kit::roundedRect(bounds, radius), kit::resolve(Theme::tideMist(), this));

    const QRectF preview(padding, padding, width() - 2 * padding, previewHeight);
    paintPreview(painter, preview, palette());

    const double rowTop = preview.bottom() + swatchSpacing;
    const double row = titleRowHeight();
    const QFont font = swatchTitleFont(selected_);
    const QFontMetricsF metrics(font);
    // Title width is the inner width, narrowed by the check symbol and its 6-point gap when
    // selected, and never below zero.
    double available = width() - 2 * padding;
    if (selected_) {
        const double side = kit::Symbols::side(checkSize);
        kit::Symbols::paint(painter, QRectF(width() - padding - side, rowTop + (row - side) / 2, side, side),
                            "checkmark.circle.fill", kit::color(Palette::Field::accent, this));
        available -= side + titleSpacing;
    }
    painter.setFont(font);
    painter.setPen(kit::color(Palette::Field::text, this));
    // Centres the font's line box in the title row, then adds the ascent to get the baseline.
    painter.drawText(QPointF(padding, rowTop + (row - metrics.height()) / 2 + metrics.ascent()),
                     metrics.elidedText(text(), Qt::ElideRight, std::max(0.0, available)));

    kit::innerBorder(painter, bounds, radius,
                     kit::color(selected_ ? Palette::Field::accent : Palette::Field::line, this));
}

}  // namespace morvane
