/*
 * Checks that AdaptiveGrid picks its column count from the width, the minimum item width and the
 * spacing. It also checks that grids laid out at one width put their columns in the same places
 * whatever their item count. The layout must be applied through show and processEvents before any
 * geometry is read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "MorvaneFanControl/screens/common/AdaptiveGrid.h"

namespace morvane {
namespace {

// Each extra column needs the minimum plus one spacing, 200 more: two columns fit from 390
// (2×190+10) and three from 590 (3×190+2×10). Widths below the minimum, like 100, still get one
// column.
TEST(AdaptiveGrid, ColumnsGrowInStepsOfTheMinimumPlusSpacing) {
    struct Case {
        int width, columns;
    } cases[] = {{100, 1}, {190, 1}, {389, 1}, {390, 2}, {589, 2}, {590, 3}};
    for (const auto& c : cases) EXPECT_EQ(AdaptiveGrid::columnCount(c.width, 190, 10), c.columns) << c.width;
}

// Grids of one width, one with a full row and others with fewer items, put
// their columns at the same places and widths, sharing the whole width.
TEST(AdaptiveGrid, GridsOfOneWidthLineTheirColumnsUpWhateverTheirItems) {
    // 817 gives four columns (4×190+3×10 = 790 fits, five would need 990), leaving 27 spare that
    // the columns share.
    constexpr int width = 817;
    std::vector<std::unique_ptr<AdaptiveGrid>> grids;
    // The four-item grid comes first because it is the full-row reference. The six-item grid comes
    // last, so its item 4 is on a second row.
    for (const int count : {4, 3, 2, 1, 6}) {
        auto grid = std::make_unique<AdaptiveGrid>(190, 10, 6);
        for (int i = 0; i < count; ++i) {
            auto* item = new QLabel(QString("reading %1").arg(i));
            item->setMinimumWidth(190);
            grid->addItem(item);
        }
        grid->setAttribute(Qt::WA_DontShowOnScreen);
        // The height comes from heightForWidth so every row fits before the items are measured.
        grid->resize(width, grid->heightForWidth(width));
        grid->show();
        QApplication::processEvents();
        grids.push_back(std::move(grid));
    }
    const auto& full = grids.front()->items();
    ASSERT_EQ(grids.front()->columns(), 4);
    EXPECT_EQ(full.front()->x(), 0);
    EXPECT_EQ(full.back()->geometry().right(), width - 1);
    for (const auto& grid : grids) {
        for (std::size_t i = 0; i < grid->items().size(); ++i) {
            const QRect place = grid->items()[i]->geometry();
            // i % 4 is the item's column, so each item is compared with the reference item in that
            // column.
            EXPECT_EQ(place.x(), full[i % 4]->x()) << grid->items().size() << " items, item " << i;
            EXPECT_EQ(place.width(), full[i % 4]->width()) << grid->items().size() << " items, item " << i;
        }
    }
    const QWidget* second = grids.back()->items()[4];
    // The six-item grid's fifth item opens row two, one row height plus the grid's third
    // constructor argument (6) below the top.
    EXPECT_EQ(second->y(), full.front()->height() + 6) << "the second row below the first, 6 apart";
}

}  // namespace
}  // namespace morvane
