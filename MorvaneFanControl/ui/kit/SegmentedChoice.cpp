/*
 * Implements the drawing, sizing, clicking and keyboard handling shared by every SegmentedChoice,
 * while the subclass supplies selectedIndex and choose. segmentRects lays the titles out left to
 * right, each in the weight its selection gives it, and sizeHint, paintEvent and mouseReleaseEvent
 * all measure from it, so drawn and clickable segments always agree. A click or key calls choose,
 * which writes the binding, then updateGeometry, because the width follows the selection. refresh
 * relies on paintEvent recording the index it drew in drawnIndex_.
 */
#include "MorvaneFanControl/ui/kit/SegmentedChoice.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <limits>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"

namespace morvane {

namespace {

constexpr double segmentPaddingX = 12;
constexpr double segmentPaddingY = 6;

QFont titleFont(bool selected) { return kit::systemFont(12, selected ? QFont::DemiBold : QFont::Normal); }

double segmentHeight() {
    // Takes the taller of both weights so the height does not change when the selection moves.
    return std::max(QFontMetricsF(titleFont(true)).height(), QFontMetricsF(titleFont(false)).height()) +
           2 * segmentPaddingY;
}

}  // namespace

SegmentedControl::SegmentedControl(std::vector<QString> titles, QWidget* parent)
    : QWidget(parent), titles_(std::move(titles)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    kit::giveFocusRing(this, std::numeric_limits<double>::max());
}

// Example with padding 3 and spacing 4: advances 30 and 40 give rects at x 3 (width 54) and x 61
// (width 64), so sizeHint is 128 wide.
std::vector<QRectF> SegmentedControl::segmentRects() const {
    const int selected = selectedIndex();
    std::vector<QRectF> rects;
    rects.reserve(titles_.size());
    double x = padding;
    const double height = segmentHeight();
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        // Only the selected title is measured in the semibold font, so selecting another segment
        // changes the widths.
        const QFontMetricsF metrics(titleFont(static_cast<int>(i) == selected));
        const double width = metrics.horizontalAdvance(titles_[i]) + 2 * segmentPaddingX;
        rects.emplace_back(x, padding, width, height);
        x += width + spacing;
    }
    return rects;
}

QSize SegmentedControl::sizeHint() const {
    const auto rects = segmentRects();
    // With no titles the control is just the two paddings wide.
    const double width = rects.empty() ? 2 * padding : rects.back().right() + padding;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(segmentHeight() + 2 * padding))};
}

void SegmentedControl::refresh() {
    // drawnIndex_ starts at -2, which selectedIndex never returns, so the first refresh always
    // redraws.
    if (selectedIndex() == drawnIndex_) return;
    // The selected title is set in a heavier weight, so the control's width follows the selection.
    updateGeometry();
    update();
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Drawn at the hinted size rather than the widget's size; the fixed size policy keeps the two
    // equal.
    const QRectF bounds(0, 0, sizeHint().width(), sizeHint().height());
    painter.fillPath(kit::capsule(bounds), kit::color(Palette::Field::tile, this));

    const int selected = selectedIndex();
    // Recorded while painting, so refresh can tell whether the owner's change is already on
    // screen.
    drawnIndex_ = selected;
    const auto rects = segmentRects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const bool isSelected = static_cast<int>(i) == selected;
        if (isSelected) painter.fillPath(kit::capsule(rects[i]), kit::accentGradient(rects[i], this));
        painter.setFont(titleFont(isSelected));
        painter.setPen(isSelected ? kit::resolve(Theme::onAccent(), this) : kit::color(Palette::Field::text, this));
        painter.drawText(rects[i], Qt::AlignCenter, titles_[i]);
    }
    // The border is drawn over the segments, inside the capsule's outline.
    kit::innerBorder(painter, bounds, bounds.height() / 2, kit::color(Palette::Field::line, this));
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const auto rects = segmentRects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // Hit-tests each segment's capsule, so clicks in the gaps or in the rounded corners choose
        // nothing.
        if (kit::capsule(rects[i]).contains(event->position())) {
            choose(static_cast<int>(i));
            updateGeometry();
            return;
        }
    }
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(titles_.size());
    const int selected = selectedIndex();
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    int target = -1;
    switch (event->key()) {
        // Left and Right swap in right-to-left layouts; Up and Down do not.
        case Qt::Key_Left: target = mirrored ? selected + 1 : selected - 1; break;
        case Qt::Key_Right: target = mirrored ? selected - 1 : selected + 1; break;
        case Qt::Key_Up: target = selected - 1; break;
        case Qt::Key_Down: target = selected + 1; break;
        case Qt::Key_Home: target = 0; break;
        case Qt::Key_End: target = count - 1; break;
        // Space targets the current segment, or the first when none is selected.
        case Qt::Key_Space: target = std::max(selected, 0); break;
        default: QWidget::keyPressEvent(event); return;
    }
    // With no option selected, an arrow starts at the first segment.
    if (selected < 0 && event->key() != Qt::Key_End) target = 0;
    // Targets off either end are ignored, for example Left on the first segment; Space alone may
    // choose the segment already selected.
    if (count > 0 && target >= 0 && target < count && (target != selected || event->key() == Qt::Key_Space)) {
        choose(target);
        updateGeometry();
    }
    // Every handled key is accepted, including one that changed nothing.
    event->accept();
}

}  // namespace morvane
