#include "MorvaneFanControl/ui/kit/ThemedLineEdit.h"

#include <QPainter>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"

namespace morvane {

namespace {

constexpr double boxRadius = 8;
constexpr int boxPadding = 8;

// Sets a palette role of widget to a theme colour as it is drawn; the
// palette changes only when it differs.
void tint(QWidget* widget, QPalette::ColorRole role, Palette::Field field) {
    const QColor color = kit::color(field, widget);
    if (widget->palette().color(role) == color) return;
    QPalette tinted = widget->palette();
    tinted.setColor(role, color);
    widget->setPalette(tinted);
}

}  // namespace

void ThemedLineEdit::setBoxed(bool boxed) {
    if (boxed == boxed_) return;
    boxed_ = boxed;
    setFrame(!boxed);
    // Room inside the box as the frame gave it.
    setTextMargins(boxed ? QMargins(boxPadding, 2, boxPadding, 2) : QMargins());
    update();
}

void ThemedLineEdit::paintEvent(QPaintEvent* event) {
    tint(this, QPalette::Text, Palette::Field::text);
    tint(this, QPalette::PlaceholderText, Palette::Field::muted);
    if (boxed_) {
        // The platform's drawing of a frameless field fills its base: clear,
        // so the box drawn here shows.
        if (palette().color(QPalette::Base) != Qt::transparent) {
            QPalette clear = palette();
            clear.setColor(QPalette::Base, Qt::transparent);
            setPalette(clear);
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(kit::roundedRect(rect(), boxRadius), kit::color(Palette::Field::tile, this));
        kit::innerBorder(painter, rect(), boxRadius, kit::color(Palette::Field::line, this));
    }
    QLineEdit::paintEvent(event);
}

}  // namespace morvane
