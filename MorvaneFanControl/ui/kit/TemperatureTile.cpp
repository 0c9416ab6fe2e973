#include "MorvaneFanControl/ui/kit/TemperatureTile.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "MorvaneFanControl/core/theme/Format.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/HeatBar.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/Symbols.h"
#include "MorvaneFanControl/ui/kit/Text.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/support/CFormat.h"

namespace morvane {

namespace {

constexpr double headerSpacing = 6;
constexpr double symbolSize = 11;

QFont titleFont() { return kit::systemFont(12, QFont::Medium); }
QFont valueFont() { return kit::displayFont(24, QFont::DemiBold); }

double headerHeight() { return std::max(QFontMetricsF(titleFont()).height(), kit::Symbols::side(symbolSize)); }
double valueHeight() { return QFontMetricsF(valueFont()).height(); }

}  // namespace

TemperatureTile::TemperatureTile(SensorGroup group, std::optional<double> value, QWidget* parent)
    : QWidget(parent), group_(group), value_(value) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(kit::qs(tooltip(group_, value_)));
}

void TemperatureTile::setValue(std::optional<double> value) {
    if (value == value_) return;
    value_ = value;
    setToolTip(kit::qs(tooltip(group_, value_)));
    update();
}

std::string TemperatureTile::tooltip(SensorGroup group, std::optional<double> value) {
    if (!value) return L10n::text("sensor.noReading", {{"group", group.title()}});
    return group.title() + ": " + CFormat::text("%.1f", *value) + " °C";
}

Color TemperatureTile::valueColor(std::optional<double> value) { return Theme::heat(value); }

QSize TemperatureTile::sizeHint() const {
    const QString title = kit::qs(group_.title());
    const double header =
        kit::Symbols::side(symbolSize) + headerSpacing + QFontMetricsF(titleFont()).horizontalAdvance(title);
    const double value = kit::tabularWidth(valueFont(), kit::qs(Format::celsius(value_)));
    const double width = 2 * padding + std::max(header, value);
    const double height = 2 * padding + headerHeight() + spacing + valueHeight() + spacing + HeatBar::barHeight;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize TemperatureTile::minimumSizeHint() const {
    return {static_cast<int>(2 * padding + kit::Symbols::side(symbolSize) + 40), sizeHint().height()};
}

void TemperatureTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    painter.fillPath(kit::roundedRect(bounds, radius), kit::color(Palette::Field::tile, this));

    const double inner = width() - 2 * padding;
    double y = padding;

    // Symbol and title, vertically centred on one row.
    const double row = headerHeight();
    const double side = kit::Symbols::side(symbolSize);
    const QColor muted = kit::color(Palette::Field::muted, this);
    kit::Symbols::paint(painter, QRectF(padding, y + (row - side) / 2, side, side), std::string(group_.symbol()),
                        muted);
    const QFont title = titleFont();
    const QFontMetricsF titleMetrics(title);
    painter.setFont(title);
    painter.setPen(muted);
    const double titleX = padding + side + headerSpacing;
    const double titleBaseline = y + (row - titleMetrics.height()) / 2 + titleMetrics.ascent();
    painter.drawText(QPointF(titleX, titleBaseline), titleMetrics.elidedText(kit::qs(group_.title()), Qt::ElideRight,
                                                                             std::max(0.0, padding + inner - titleX)));
    y += row + spacing;

    // The temperature.
    const QFont value = valueFont();
    painter.setFont(value);
    painter.setPen(kit::resolve(valueColor(value_), this));
    kit::drawTabular(painter, QPointF(padding, y + QFontMetricsF(value).ascent()), kit::qs(Format::celsius(value_)));
    y += valueHeight() + spacing;

    HeatBar::paint(painter, QRectF(padding, y, inner, HeatBar::barHeight), value_, this);
}

}  // namespace morvane
