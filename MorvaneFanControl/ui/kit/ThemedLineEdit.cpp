#include "MorvaneFanControl/ui/kit/ThemedLineEdit.h"

#include "MorvaneFanControl/ui/kit/Environment.h"

namespace morvane {

namespace {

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

void ThemedLineEdit::paintEvent(QPaintEvent* event) {
    tint(this, QPalette::Text, Palette::Field::text);
    tint(this, QPalette::PlaceholderText, Palette::Field::muted);
    QLineEdit::paintEvent(event);
}

}  // namespace morvane
