/*
 * Shows one named symbol in a theme colour, in a square sized from a font size. The setters
 * repaint only when the value actually changes. The colour is resolved against the widget at each
 * paint.
 */
#include "MorvaneFanControl/ui/kit/SymbolView.h"

#include <QPainter>
#include <cmath>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Symbols.h"

namespace morvane {

SymbolView::SymbolView(std::string name, Color color, double fontSize, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), color_(std::move(color)), fontSize_(fontSize) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setName(std::string name) {
    if (name == name_) return;
    name_ = std::move(name);
    update();
}

void SymbolView::setColor(Color color) {
    if (color == color_) return;
    color_ = std::move(color);
    update();
}

QSize SymbolView::sizeHint() const {
    // Example: fontSize 13 gives Symbols::side of round(15.6) = 16, so the hint is 16 by 16.
    const int side = static_cast<int>(std::ceil(kit::Symbols::side(fontSize_)));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Shrinks the square when the widget is smaller than its hint; it never grows past the hint.
    const double side = std::min<double>({kit::Symbols::side(fontSize_), double(width()), double(height())});
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    kit::Symbols::paint(painter, box, name_, kit::resolve(color_, this));
}

}  // namespace morvane
