#pragma once
// A grid whose columns adapt to its width: as many columns of at least the
// minimum width, with the spacing between them, as fit; at least one. Items
// fill the rows in order and share the width equally.

#include <QWidget>
#include <vector>

class QGridLayout;

namespace morvane {

class AdaptiveGrid : public QWidget {
public:
    AdaptiveGrid(int minimumWidth, int columnSpacing, int rowSpacing, QWidget* parent = nullptr);

    void addItem(QWidget* item);
    const std::vector<QWidget*>& items() const { return items_; }
    int columns() const { return columns_; }

    static int columnCount(int width, int minimumWidth, int spacing);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);

    int minimumWidth_;
    int spacing_;
    QGridLayout* grid_;
    std::vector<QWidget*> items_;
    int columns_ = 1;
};

}  // namespace morvane
