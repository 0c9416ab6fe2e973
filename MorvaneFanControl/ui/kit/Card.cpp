#include "MorvaneFanControl/ui/kit/Card.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"

namespace morvane {

Card::Card(double padding, QWidget* content, QWidget* parent)
    : QWidget(parent), padding_(padding), layout_(new QVBoxLayout(this)) {
    const int margin = static_cast<int>(std::lround(padding));
    layout_->setContentsMargins(margin, margin, margin, margin);
    layout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (content) layout_->addWidget(content);
    // As wide as offered, as high as the content.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void Card::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // A redraw under a child that changed, away from the round corners and
    // the border, is all inside the fill: the fill alone, without its path.
    const int edge = static_cast<int>(std::ceil(radius)) + 1;
    if (rect().adjusted(edge, edge, -edge, -edge).contains(event->region().boundingRect())) {
        painter.fillRect(event->region().boundingRect(), kit::color(Palette::Field::surface, this));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(kit::roundedRect(bounds, radius), kit::color(Palette::Field::surface, this));
    kit::innerBorder(painter, bounds, radius, kit::color(Palette::Field::line, this));
}

}  // namespace morvane
