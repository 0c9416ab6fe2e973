#include "MorvaneFanControl/ui/kit/Label.h"

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/PlainText.h"

namespace morvane {

Label::Label(const QString& text, const QFont& font, Color color, QWidget* parent)
    : QLabel(parent), color_(std::move(color)) {
    setTextFormat(Qt::PlainText);
    kit::plainToolTips();
    setText(text);
    setFont(font);
    // Inside a button the inherited role would be the button text, which the colour never reaches.
    setForegroundRole(QPalette::WindowText);
}

void Label::setText(const QString& text) {
    const QString shown = kit::plain(text);
    if (shown != QLabel::text() || QLabel::text().isNull()) QLabel::setText(shown);
}

void Label::setColor(Color color) {
    if (color == color_) return;
    color_ = std::move(color);
    update();
}

void Label::paintEvent(QPaintEvent* event) {
    // The colour is resolved at each drawing, so theme and appearance changes
    // show at the next redraw; the palette changes only when the colour did.
    const QColor resolved = kit::resolve(color_, this);
    if (palette().color(QPalette::WindowText) != resolved) {
        QPalette adjusted = palette();
        adjusted.setColor(QPalette::WindowText, resolved);
        adjusted.setColor(QPalette::Text, resolved);
        setPalette(adjusted);
    }
    QLabel::paintEvent(event);
}

}  // namespace morvane
