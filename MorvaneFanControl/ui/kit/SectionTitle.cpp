/*
 * Draws a display-font heading followed by an optional muted detail on a shared baseline, both
 * cleaned to plain text. When the width is short, the heading is shortened first and the detail
 * gets only what remains, possibly nothing. tellWhole then puts the full text into a tooltip, but
 * only while no other code has set one.
 */
#include "MorvaneFanControl/ui/kit/SectionTitle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/PlainText.h"

namespace morvane {

namespace {

constexpr double headingSpacing = 8;

QFont sectionTitleFont() { return kit::displayFont(15, QFont::DemiBold); }
QFont detailFont() { return kit::systemFont(12); }

}  // namespace

SectionTitle::SectionTitle(const QString& text, std::optional<QString> detail, QWidget* parent)
    : QWidget(parent), text_(kit::plain(text)), detail_(detail ? std::optional(kit::plain(*detail)) : std::nullopt) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SectionTitle::setText(const QString& text) {
    const QString shown = kit::plain(text);
    if (shown == text_) return;
    text_ = shown;
    updateGeometry();
    update();
}

void SectionTitle::setDetail(std::optional<QString> detail) {
    // Cleaning before comparing keeps texts that differ only in stripped characters from relaying
    // out.
    if (detail) detail = kit::plain(*detail);
    if (detail == detail_) return;
    detail_ = std::move(detail);
    updateGeometry();
    update();
}

QSize SectionTitle::sizeHint() const {
    const QFontMetricsF title(sectionTitleFont());
    const QFontMetricsF detail(detailFont());
    double width = title.horizontalAdvance(text_);
    // The height covers the taller ascent and deeper descent of the two fonts, because both share
    // one baseline.
    double ascent = title.ascent();
    double descent = title.descent();
    if (detail_) {
        width += headingSpacing + detail.horizontalAdvance(*detail_);
        ascent = std::max(ascent, detail.ascent());
        descent = std::max(descent, detail.descent());
    }
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(ascent + descent))};
}

QSize SectionTitle::minimumSizeHint() const {
    const QFontMetricsF title(sectionTitleFont());
    // The minimum keeps the whole heading but allows the detail to be dropped.
    return {static_cast<int>(std::ceil(title.horizontalAdvance(text_))), sizeHint().height()};
}

void SectionTitle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont title = sectionTitleFont();
    const QFont detail = detailFont();
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF detailMetrics(detail);
    const double ascent = detail_ ? std::max(titleMetrics.ascent(), detailMetrics.ascent()) : titleMetrics.ascent();
    const double descent = detail_ ? std::max(titleMetrics.descent(), detailMetrics.descent()) : titleMetrics.descent();
    // Both texts on the first baseline, the pair centred in the widget's height.
    const double baseline = (height() - ascent - descent) / 2 + ascent;

    const QString heading = titleMetrics.elidedText(text_, Qt::ElideRight, width());
    const double x = titleMetrics.horizontalAdvance(heading) + headingSpacing;
    // The detail is drawn only when the heading plus 8 of spacing ends before the right edge.
    const bool detailRoom = detail_ && x < width();
    const QString shown = detailRoom ? detailMetrics.elidedText(*detail_, Qt::ElideRight, width() - x) : QString();
    // Told before drawing, so that the first drawing already has it.
    tellWhole(heading != text_ || (detail_ && (!detailRoom || shown != *detail_)));

    painter.setFont(title);
    painter.setPen(kit::color(Palette::Field::text, this));
    painter.drawText(QPointF(0, baseline), heading);
    if (!detailRoom) return;
    painter.setFont(detail);
    painter.setPen(kit::color(Palette::Field::muted, this));
    painter.drawText(QPointF(x, baseline), shown);
}

void SectionTitle::tellWhole(bool shortened) {
    // Title and detail are joined by a space; with nothing shortened the wanted tooltip is empty,
    // which clears the one this widget set.
    const QString wanted = shortened ? (detail_ ? text_ + QStringLiteral(" ") + *detail_ : text_) : QString();
    // A tooltip the screen set stays.
    if (toolTip() != ownTooltip_ || wanted == ownTooltip_) return;
    ownTooltip_ = wanted;
    setToolTip(wanted);
}

}  // namespace morvane
