/*
 * Checks renderOffscreen on a widget whose painted halves and child have known colours. At scales
 * 1 and 2 the image must have the scaled size and the matching device pixel ratio, it must include
 * the child, and the widget must not be shown afterwards.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include "MorvaneFanControl/ui/kit/Offscreen.h"

namespace morvane {

namespace {

// Red on its left half, blue on its right half, with a green child in the
// bottom-right corner.
class Halves : public QWidget {
public:
    Halves() {
        resize(40, 20);
        auto* child = new QWidget(this);
        child->setGeometry(30, 10, 10, 10);
        child->setAutoFillBackground(true);
        QPalette palette = child->palette();
        palette.setColor(QPalette::Window, Qt::green);
        child->setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(0, 0, 20, 20, Qt::red);
        painter.fillRect(20, 0, 20, 20, Qt::blue);
    }
};

TEST(Offscreen, DrawsTheWidgetAndItsChildrenAtTheScale) {
    Halves widget;
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const QImage image = renderOffscreen(widget, scale);
        ASSERT_EQ(image.size(), QSize(40, 20) * scale);
        EXPECT_EQ(image.devicePixelRatio(), scale);
        // Probes name logical points and scale them, so (35, 15) reads pixel (70, 30) at scale 2,
        // inside the child.
        const auto at = [&](int x, int y) { return image.pixelColor(QPoint(x, y) * scale); };
        EXPECT_EQ(at(5, 5), QColor(Qt::red));
        EXPECT_EQ(at(25, 5), QColor(Qt::blue));
        EXPECT_EQ(at(35, 15), QColor(Qt::green));
    }
    // Drawing offscreen must not show the widget.
    EXPECT_FALSE(widget.isVisible());
}

}  // namespace

}  // namespace morvane
