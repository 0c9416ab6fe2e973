#pragma once
// A soft trailing edge over a row that scrolls sideways without indicators:
// shown while more of the row lies beyond the right edge, it fades the last
// visible piece into the background so the row reads as going on.

#include <QWidget>

class QAbstractScrollArea;

namespace morvane {

class EdgeFade : public QWidget {
public:
    static constexpr int width = 36;

    // A child of area, over its right end; it follows the area's size and
    // its horizontal scroll bar.
    explicit EdgeFade(QAbstractScrollArea* area);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QAbstractScrollArea* area_;
};

}  // namespace morvane
