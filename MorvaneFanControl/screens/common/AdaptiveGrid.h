#pragma once
// A grid whose columns adapt to its width: as many columns of at least the
// minimum width, with the spacing between them, as fit; at least one. Items
// fill the rows in order; the columns share the width equally, so that two
// grids of one width line their columns up whatever their number of items.
// An item takes its column's width (centred when it may not be so wide) and
// its row's height, the height of the row's tallest item at its width.

#include <QWidget>
#include <vector>

namespace morvane {

class AdaptiveGrid : public QWidget {
public:
    AdaptiveGrid(int minimumWidth, int columnSpacing, int rowSpacing, QWidget* parent = nullptr);

    void addItem(QWidget* item);
    const std::vector<QWidget*>& items() const { return items_; }
    int columns() const { return columnCount(width(), minimumWidth_, spacing_); }

    static int columnCount(int width, int minimumWidth, int spacing);
    // The left edge and width of column index of columns within width.
    struct Span {
        int left, width;
    };
    static Span column(int index, int columns, int width, int spacing);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The items' places at width, and the height they take.
    int arrange(int width, std::vector<QRect>* places) const;
    void place();

    int minimumWidth_;
    int spacing_;
    int rowSpacing_;
    std::vector<QWidget*> items_;
};

}  // namespace morvane
