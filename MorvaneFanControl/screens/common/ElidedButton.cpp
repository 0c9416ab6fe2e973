/*
 * A push button that keeps its whole title in title_ and shows a right-elided copy as its text,
 * refitted by fit on every resize and title change. Size hints are measured from title_ rather
 * than from the shown text, so a layout still offers the full width when it can.
 */
#include "MorvaneFanControl/screens/common/ElidedButton.h"

#include <QStyle>
#include <QStyleOptionButton>

#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"

namespace morvane {

ElidedButton::ElidedButton(const QString& title, QWidget* parent) : QPushButton(title, parent), title_(title) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFont(kit::systemFont(13));
    kit::giveFocusRing(this, 4);
}

void ElidedButton::setTitle(const QString& title) {
    if (title == title_) return;
    title_ = title;
    updateGeometry();
    fit();
}

QSize ElidedButton::sizeHint() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = title_;
    // The icon's width plus a 4-pixel gap, as fit subtracts. The style adds frame and padding
    // around this content.
    const QSize content(fontMetrics().horizontalAdvance(title_) + (icon().isNull() ? 0 : iconSize().width() + 4),
                        std::max(fontMetrics().height(), iconSize().height()));
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

QSize ElidedButton::minimumSizeHint() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QSize content(
        fontMetrics().horizontalAdvance(QStringLiteral("…")) + (icon().isNull() ? 0 : iconSize().width() + 4),
        std::max(fontMetrics().height(), iconSize().height()));
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

void ElidedButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    fit();
}

void ElidedButton::fit() {
    // The room the style leaves for the text inside the button's frame.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    // The style's size for empty content is frame and padding alone, so room is what remains for
    // the text.
    const QSize frame = style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(0, 0), this);
    const int room = width() - frame.width() - (icon().isNull() ? 0 : iconSize().width() + 4);
    const QString shown = fontMetrics().elidedText(title_, Qt::ElideRight, std::max(0, room));
    // Text and tooltip are set only when they change, and the tooltip stays empty while the whole
    // title fits.
    if (text() != shown) setText(shown);
    const QString tip = shown == title_ ? QString() : title_;
    if (toolTip() != tip) setToolTip(tip);
}

}  // namespace morvane
