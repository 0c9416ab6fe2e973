/*
 * Lets the style draw only the check box indicator, confined to the first line's height, then
 * draws the label itself with word wrap in the area the style gives for contents. heightForWidth,
 * minimumSizeHint and paintEvent all measure the text through textArea, so the layout and the
 * drawing agree. The text and edge colours are written into the palette at each paint.
 */
#include "MorvaneFanControl/ui/kit/ThemedCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"

namespace morvane {

ThemedCheckBox::ThemedCheckBox(QWidget* parent) : QCheckBox(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag, layouts would not ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    kit::giveFocusRing(this, 4);
}

int ThemedCheckBox::heightForWidth(int width) const {
    // Measured at unbounded height. An empty text still needs the first line's height for the box.
    return std::max(firstLine(), textArea(QRect(0, 0, width, QWIDGETSIZE_MAX)).height());
}

QSize ThemedCheckBox::minimumSizeHint() const {
    // Example: an indent of 20 and a longest word of 60 give a minimum width of 81, capped at the
    // width of the unwrapped text.
    int word = 0;
    for (const QString& part : text().split(' ', Qt::SkipEmptyParts))
        word = std::max(word, fontMetrics().horizontalAdvance(part));
    const int indent = textArea(rect()).left() - rect().left();
    return {std::min(QCheckBox::sizeHint().width(), indent + word + 1), firstLine()};
}

void ThemedCheckBox::paintEvent(QPaintEvent*) {
    const QColor text = kit::color(Palette::Field::text, this);
    const QColor edge = kit::color(Palette::Field::muted, this);
    // The palette is only replaced when a colour differs, so repeated paints leave it alone.
    if (palette().color(QPalette::WindowText) != text || palette().color(QPalette::Window) != edge) {
        QPalette adjusted = palette();
        adjusted.setColor(QPalette::WindowText, text);
        adjusted.setColor(QPalette::Window, edge);
        setPalette(adjusted);
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Without text the style draws only the indicator, placed in a rect one line high beside the
    // first line.
    option.text.clear();
    option.rect.setHeight(firstLine());
    painter.drawControl(QStyle::CE_CheckBox, option);
    style()->drawItemText(&painter, textArea(rect()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, palette(),
                          isEnabled(), this->text(), QPalette::WindowText);
}

int ThemedCheckBox::firstLine() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return std::max(fontMetrics().height(), style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this));
}

QRect ThemedCheckBox::textArea(const QRect& bounds) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = bounds;
    const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    // Wrapping inside the contents width yields the height of all the lines. The top comes from
    // bounds, so it starts level with the box.
    const QRect wrapped =
        fontMetrics().boundingRect(QRect(contents.left(), bounds.top(), contents.width(), QWIDGETSIZE_MAX),
                                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
    return {contents.left(), bounds.top(), contents.width(), wrapped.height()};
}

}  // namespace morvane
