#include "MorvaneFanControl/screens/common/Page.h"

#include <QVBoxLayout>

namespace morvane {

namespace {

// The page's column. Where its height follows its width (texts that wrap),
// the scroll area sizes it by that height for the width it has; the smallest
// size its layout would give (each wrapping text at its narrowest, so at its
// tallest) would leave a stretch of empty page under the last card.
class Body : public QWidget {
public:
    QSize minimumSizeHint() const override {
        const QSize least = QWidget::minimumSizeHint();
        if (layout() && layout()->hasHeightForWidth()) return {least.width(), 0};
        return least;
    }
};

}  // namespace

Page::Page(int spacing, int padding, QWidget* parent)
    : QScrollArea(parent), body_(new Body), column_(new QVBoxLayout(body_)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    // The window paints the background; the page lets it through. No style
    // sheet: under one the platform controls would leave the window's palette.
    viewport()->setAutoFillBackground(false);
    column_->setContentsMargins(padding, padding, padding, padding);
    column_->setSpacing(spacing);
    column_->setAlignment(Qt::AlignTop);
    setWidget(body_);
    body_->setAutoFillBackground(false);  // after setWidget, which turns it on
}

void Page::clearColumn() { deleteLayout(column_); }

void deleteLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deleted later: the widget may be the one whose signal led here
            // (a row's remove button, the language picker).
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout* inner = item->layout())
            deleteLayout(inner);
        delete item;
    }
}

}  // namespace morvane
