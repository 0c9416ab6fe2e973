#include "MorvaneFanControl/screens/windows/RowButton.h"

#include <QPainter>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"

namespace morvane {

RowButton::RowButton(double radius, QMargins padding, int spacing, QWidget* parent)
    : QAbstractButton(parent), radius_(radius), row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(padding);
    row_->setSpacing(spacing);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    kit::giveFocusRing(this, radius);
    // The row's texts draw in their own colours: a child's text colour follows
    // the background role it takes from its parent, and a button's would make
    // it the button text colour.
    setBackgroundRole(QPalette::Window);
}

void RowButton::add(QWidget* widget, int stretch) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->addWidget(widget, stretch);
}

void RowButton::setFill(std::optional<Color> fill) {
    fill_ = std::move(fill);
    update();
}

void RowButton::setBorder(std::optional<Color> border) {
    border_ = std::move(border);
    update();
}

void RowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    if (fill_) painter.fillPath(kit::roundedRect(box, radius_), kit::resolve(*fill_, this));
    if (border_) kit::innerBorder(painter, box, radius_, kit::resolve(*border_, this));
}

}  // namespace morvane
