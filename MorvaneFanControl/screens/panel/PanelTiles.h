#pragma once
// The panel's three temperature tiles (cpu, gpu, soc).
#include <QWidget>
#include <array>
#include <vector>

#include "MorvaneFanControl/screens/panel/MenuBarContent.h"

namespace morvane {

class Label;
class LineLimitedLabel;

class PanelTiles : public QWidget {
    Q_OBJECT
public:
    explicit PanelTiles(QWidget* parent = nullptr);
    // Redraws only when a tile's content changed.
    void show(const std::vector<MenuBarContent::Tile>& tiles);
    const std::vector<MenuBarContent::Tile>& tiles() const { return tiles_; }
    Label* value(std::size_t index) const { return values_.at(index); }

private:
    std::vector<MenuBarContent::Tile> tiles_;
    std::array<QWidget*, 3> boxes_{};
    std::array<LineLimitedLabel*, 3> titles_{};
    std::array<Label*, 3> values_{};
};

}  // namespace morvane
