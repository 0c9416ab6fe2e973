#include "MorvaneFanControl/screens/windows/SheetOverlay.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "MorvaneFanControl/core/theme/Palette.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/OutlineFrame.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"

namespace morvane {

SheetOverlay::SheetOverlay(bool dismissable, QWidget* parent)
    : QWidget(parent),
      dismissable_(dismissable),
      card_(new QScrollArea(this)),
      frame_(new OutlineFrame(cornerRadius, this)) {
    card_->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own: Tab goes to the controls, and the card scrolls to show them.
    card_->setFocusPolicy(Qt::NoFocus);
    card_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    card_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    card_->setWidgetResizable(true);
    card_->setAutoFillBackground(false);
    card_->viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    parent->installEventFilter(this);
    // A sheet whose content grows or shrinks (a section opened) gets a card to match.
    card_->viewport()->installEventFilter(this);
    hide();
}

void SheetOverlay::present(QWidget* content) {
    if (content != content_) {
        if (content_) card_->takeWidget()->deleteLater();
        content_ = content;
        if (content_) card_->setWidget(content_);
    }
    place();
    show();
    raise();
    setFocus();
}

void SheetOverlay::dismiss() {
    hide();
    // Later: the content may be the one asking to go.
    if (content_) card_->takeWidget()->deleteLater();
    content_ = nullptr;
}

void SheetOverlay::place() {
    setGeometry(parentWidget()->rect());
    frame_->setVisible(content_ != nullptr);
    if (!content_) return;
    // The content's wanted size within its limits; wrapped texts need their
    // height for the width the card gets.
    const QSize wanted = content_->sizeHint().expandedTo(content_->minimumSize()).boundedTo(content_->maximumSize());
    int wide = std::min(wanted.width(), width());
    int high = wanted.height();
    if (content_->hasHeightForWidth())
        high = std::clamp(content_->heightForWidth(wide), content_->minimumHeight(), content_->maximumHeight());
    const int room = std::max(0, height() - 2 * margin);
    if (high > room) {
        high = room;
        wide = std::min(wide + card_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, card_), width());
    }
    const QRect card((width() - wide) / 2, (height() - high) / 2, wide, high);
    card_->setGeometry(card);
    // The corners are cut from the card; the frame's antialiased border covers the cut.
    card_->setMask(kit::roundedRegion(card.size(), cornerRadius));
    frame_->cover(card);
}

void SheetOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
}

void SheetOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (dismissable_ && !card_->geometry().contains(event->position().toPoint())) emit dismissRequested();
}

void SheetOverlay::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (dismissable_ && event->key() == Qt::Key_Escape) emit dismissRequested();
}

bool SheetOverlay::focusNextPrevChild(bool next) {
    const auto reachable = [this](const QWidget* widget) {
        return widget != this && isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) &&
               widget->isVisibleTo(this) && widget->isEnabled();
    };
    QWidget* const from = focusWidget() && isAncestorOf(focusWidget()) ? focusWidget() : this;
    for (QWidget* widget = from;;) {
        widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (widget == from) return false;
        if (reachable(widget)) {
            widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

bool SheetOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden()) place();
    if (watched == card_->viewport() && event->type() == QEvent::LayoutRequest && !isHidden()) place();
    return QWidget::eventFilter(watched, event);
}

}  // namespace morvane
