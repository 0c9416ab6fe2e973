/*
 * Three equal rounded tiles, each a title of up to two lines over a one-line value coloured by its
 * temperature. show copies the new tile list and writes it into the boxes only when it differs
 * from the kept one.
 */
#include "MorvaneFanControl/screens/panel/PanelTiles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/LineLimitedLabel.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/TabularLabel.h"

namespace morvane {
namespace {

// Fills its whole rect with a rounded rectangle of radius 9 in the palette's tile colour.
class TileBox : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(kit::roundedRect(rect(), 9), kit::color(Palette::Field::tile, this));
    }
};

}  // namespace

PanelTiles::PanelTiles(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        auto* box = new TileBox;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(9, 9, 9, 9);
        column->setSpacing(2);
        // Equal shares of the row whatever the titles' lengths; a title too
        // long for one line of its share takes two, and the values stay on
        // one line across the row.
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        titles_[i] = new LineLimitedLabel(2, kit::systemFont(10.5), Theme::hex(Palette::Field::muted));
        titles_[i]->setObjectName("menu.tileTitle");
        // Until the first show, the value is empty and coloured for no temperature.
        values_[i] = new TabularLabel({}, kit::displayFont(17, QFont::DemiBold), Theme::heat(std::nullopt));
        column->addWidget(titles_[i]);
        column->addStretch(1);
        column->addWidget(values_[i]);
        row->addWidget(box, 1);
        boxes_[i] = box;
    }
}

void PanelTiles::show(const std::vector<MenuBarContent::Tile>& tiles) {
    // An equal tile list returns before any label is touched.
    if (tiles == tiles_) return;
    tiles_ = tiles;
    // Only the first three tiles are shown. With fewer than three, the remaining boxes keep what
    // they showed before.
    for (std::size_t i = 0; i < boxes_.size() && i < tiles_.size(); ++i) {
        const auto& tile = tiles_[i];
        titles_[i]->setText(QString::fromStdString(tile.title));
        values_[i]->setText(QString::fromStdString(tile.value));
        // The value colour follows the tile's celsius on the same heat scale that the initial
        // nullopt used.
        values_[i]->setColor(Theme::heat(tile.celsius));
        boxes_[i]->setToolTip(QString::fromStdString(tile.tooltip));
    }
}

}  // namespace morvane
