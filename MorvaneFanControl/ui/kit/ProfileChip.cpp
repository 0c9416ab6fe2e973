/*
 * Draws one profile as a rounded, clickable chip: its symbol, then its name, on an accent gradient
 * when selected or on a bordered tile otherwise. The name is capped at widestName for sizing and
 * shortened to the room left when drawn. The shortened line is cached in shown_ until name, font
 * or room change. The tooltip is fixed at construction and carries the whole name only when that
 * name would be cut.
 */
#include "MorvaneFanControl/ui/kit/ProfileChip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/PlainText.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/Symbols.h"
#include "MorvaneFanControl/ui/kit/Text.h"

namespace morvane {

namespace {

constexpr double chipPaddingX = 12;
constexpr double chipPaddingY = 8;
constexpr double chipSpacing = 7;
constexpr double chipSymbolSize = 12;

// Selection changes only the weight, and with it the name's width.
QFont nameFont(bool selected) { return kit::systemFont(12.5, selected ? QFont::DemiBold : QFont::Medium); }

}  // namespace

ProfileChip::ProfileChip(Profile profile, bool selected, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), profile_(std::move(profile)), selected_(selected), action_(std::move(action)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    kit::giveFocusRing(this, radius);
    // A name too long for the chip is told whole above the summary.
    const bool cut = QFontMetricsF(nameFont(true)).horizontalAdvance(kit::qs(profile_.displayName())) > widestName;
    setToolTip(cut ? kit::qs(profile_.displayName() + "\n" + profile_.summary()) : kit::qs(profile_.summary()));
    setText(kit::qs(profile_.displayName()));
    // The action may be empty, in which case a click does nothing here.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

void ProfileChip::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // The weight, and so the width, follows selection, which makes the layout measure again.
    updateGeometry();
    update();
}

QSize ProfileChip::sizeHint() const {
    const QFontMetricsF metrics(nameFont(selected_));
    const double side = kit::Symbols::side(chipSymbolSize);
    // The name counts at most 220, so a name 300 wide gives side + 7 + 220 + 24 in total.
    const double name = std::min(metrics.horizontalAdvance(kit::qs(profile_.displayName())), widestName);
    const double width = side + chipSpacing + name + 2 * chipPaddingX;
    const double height = std::max(metrics.height(), side) + 2 * chipPaddingY;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

// Only points inside the rounded shape count, so the corners take no clicks.
bool ProfileChip::hitButton(const QPoint& pos) const { return kit::roundedRect(rect(), radius).contains(pos); }

void ProfileChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    const auto shape = kit::roundedRect(bounds, radius);
    if (selected_) {
        painter.fillPath(shape, kit::accentGradient(bounds, this));
    } else {
        painter.fillPath(shape, kit::color(Palette::Field::tile, this));
        kit::innerBorder(painter, bounds, radius, kit::color(Palette::Field::line, this));
    }

    // The symbol and name share one colour: onAccent on the gradient, palette text on the tile.
    const QColor foreground =
        selected_ ? kit::resolve(Theme::onAccent(), this) : kit::color(Palette::Field::text, this);
    const double side = kit::Symbols::side(chipSymbolSize);
    const double middle = height() / 2.0;
    kit::Symbols::paint(painter, QRectF(chipPaddingX, middle - side / 2, side, side), std::string(profile_.symbol()),
                        foreground);
    const QFont font = nameFont(selected_);
    const QFontMetricsF metrics(font);
    const double x = chipPaddingX + side + chipSpacing;
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(QPointF(x, middle - metrics.height() / 2 + metrics.ascent()),
                     shownName(font, std::max(0.0, width() - chipPaddingX - x)));
}

const QString& ProfileChip::shownName(const QFont& font, double room) const {
    const QString name = kit::plain(kit::qs(profile_.displayName()));
    // The cache's initial room of -1 never matches a real room, so the first call always shortens.
    if (shown_.name != name || shown_.font != font || shown_.room != room)
        shown_ = {name, font, room, QFontMetricsF(font).elidedText(name, Qt::ElideRight, room)};
    return shown_.line;
}

}  // namespace morvane
