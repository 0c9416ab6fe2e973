/*
 * Lays child widgets out in a grid whose column count follows its width, through arrange, which
 * both reports the height for a width and computes each item's place. addItem, resizes, shows and
 * child layout requests each call place, which arranges at the current width. updateGeometry tells
 * the parent layout that the height for a width may have changed.
 */
#include "MorvaneFanControl/screens/common/AdaptiveGrid.h"

#include <QEvent>
#include <algorithm>

namespace morvane {

AdaptiveGrid::AdaptiveGrid(int minimumWidth, int columnSpacing, int rowSpacing, QWidget* parent)
    : QWidget(parent), minimumWidth_(minimumWidth), spacing_(columnSpacing), rowSpacing_(rowSpacing) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(minimumWidth);
}

int AdaptiveGrid::columnCount(int width, int minimumWidth, int spacing) {
    // Each column takes its minimum width plus one spacing, and there is one spacing fewer than
    // columns: width 700, minimum 200 and spacing 20 give 720 / 220 = 3.
    return std::max(1, (width + spacing) / (minimumWidth + spacing));
}

AdaptiveGrid::Span AdaptiveGrid::column(int index, int columns, int width, int spacing) {
    // Integer division spreads the remainder over the columns. With width 701, 3 columns and
    // spacing 20, 661 is shared, giving columns at 0, 240 and 480 with widths 220, 220 and 221.
    const int shared = std::max(0, width - (columns - 1) * spacing);
    const int left = index * shared / columns;
    return {left + index * spacing, (index + 1) * shared / columns - left};
}

void AdaptiveGrid::addItem(QWidget* item) {
    item->setParent(this);
    items_.push_back(item);
    // Qt does not show a child added to an already visible widget by itself.
    if (isVisible()) item->show();
    updateGeometry();
    place();
}

int AdaptiveGrid::arrange(int width, std::vector<QRect>* places) const {
    const int columns = columnCount(width, minimumWidth_, spacing_);
    int top = 0;
    for (std::size_t first = 0; first < items_.size(); first += static_cast<std::size_t>(columns)) {
        const std::size_t end = std::min(items_.size(), first + static_cast<std::size_t>(columns));
        std::vector<QRect> row;
        int height = 0;
        for (std::size_t i = first; i < end; ++i) {
            const QWidget* item = items_[i];
            const Span cell = column(static_cast<int>(i - first), columns, width, spacing_);
            const int itemWidth = std::min(cell.width, item->maximumWidth());
            const int wanted = item->hasHeightForWidth() ? item->heightForWidth(itemWidth) : item->sizeHint().height();
            // A row is as tall as its tallest item at that item's width, and never lower than any
            // item's minimum size hint. Heights are filled in below once this is known, then
            // capped by each item's maximum height.
            height = std::max(height, std::max(wanted, item->minimumSizeHint().height()));
            row.emplace_back(cell.left + (cell.width - itemWidth) / 2, top, itemWidth, 0);
        }
        if (places) {
            for (std::size_t i = first; i < end; ++i) {
                QRect place = row[i - first];
                place.setHeight(std::min(height, items_[i]->maximumHeight()));
                places->push_back(place);
            }
        }
        // Row spacing goes only between rows, not after the last one.
        top += height + (end < items_.size() ? rowSpacing_ : 0);
    }
    return top;
}

void AdaptiveGrid::place() {
    std::vector<QRect> places;
    arrange(width(), &places);
    for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->setGeometry(places[i]);
}

int AdaptiveGrid::heightForWidth(int width) const { return arrange(width, nullptr); }

QSize AdaptiveGrid::sizeHint() const {
    // The width is the current one but at least minimumWidth_, so a grid not yet sized still hints
    // at one column.
    const int width = std::max(minimumWidth_, this->width());
    return {width, heightForWidth(width)};
}

QSize AdaptiveGrid::minimumSizeHint() const { return {minimumWidth_, heightForWidth(minimumWidth_)}; }

bool AdaptiveGrid::event(QEvent* event) {
    // An item's size hint changed, or the grid is shown after changes made while hidden.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void AdaptiveGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

}  // namespace morvane
