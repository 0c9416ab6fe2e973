#include "MorvaneFanControl/screens/common/AdaptiveGrid.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <algorithm>

namespace morvane {

AdaptiveGrid::AdaptiveGrid(int minimumWidth, int columnSpacing, int rowSpacing, QWidget* parent)
    : QWidget(parent), minimumWidth_(minimumWidth), spacing_(columnSpacing), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(columnSpacing);
    grid_->setVerticalSpacing(rowSpacing);
    setMinimumWidth(minimumWidth);
}

int AdaptiveGrid::columnCount(int width, int minimumWidth, int spacing) {
    return std::max(1, (width + spacing) / (minimumWidth + spacing));
}

void AdaptiveGrid::addItem(QWidget* item) {
    items_.push_back(item);
    arrange(columns_);
}

void AdaptiveGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int columns = columnCount(event->size().width(), minimumWidth_, spacing_);
    if (columns != columns_) arrange(columns);
}

void AdaptiveGrid::arrange(int columns) {
    columns_ = columns;
    for (QWidget* item : items_) grid_->removeWidget(item);
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, 0);
    for (std::size_t i = 0; i < items_.size(); ++i)
        grid_->addWidget(items_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    for (int c = 0; c < columns; ++c) grid_->setColumnStretch(c, 1);
}

}  // namespace morvane
