#pragma once
// A rounded 1-point border in the palette's line colour, laid over the content
// of a sheet's card or of the panel: it follows the widget it is placed over,
// takes no clicks and no focus.

#include <QWidget>

namespace morvane {

class OutlineFrame : public QWidget {
public:
    OutlineFrame(double radius, QWidget* parent);

    double radius() const { return radius_; }
    // Covers area of the parent and stays above its siblings.
    void cover(const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
};

}  // namespace morvane
