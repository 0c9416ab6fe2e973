#include "MorvaneFanControl/screens/windows/SheetOverlay.h"

#include <QKeyEvent>
#include <algorithm>
#include <QPainter>
#include <QVBoxLayout>

namespace morvane {

SheetOverlay::SheetOverlay(bool dismissable, QWidget* parent)
    : QWidget(parent), dismissable_(dismissable), card_(new QWidget(this)) {
    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(0, 0, 0, 0);
    card_->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    parent->installEventFilter(this);
    // A sheet whose content grows or shrinks (a section opened) gets a card to match.
    card_->installEventFilter(this);
    hide();
}

void SheetOverlay::present(QWidget* content) {
    if (content != content_) {
        if (content_) content_->deleteLater();
        content_ = content;
        if (content_) card_->layout()->addWidget(content_);
    }
    place();
    show();
    raise();
    setFocus();
}

void SheetOverlay::dismiss() {
    hide();
    // Later: the content may be the one asking to go.
    if (content_) content_->deleteLater();
    content_ = nullptr;
}

void SheetOverlay::place() {
    setGeometry(parentWidget()->rect());
    // Wrapped texts need their height for the width the card gets.
    QSize wanted = card_->sizeHint().boundedTo(size());
    if (card_->hasHeightForWidth()) wanted.setHeight(std::min(card_->heightForWidth(wanted.width()), height()));
    card_->resize(wanted);
    card_->move((width() - wanted.width()) / 2, (height() - wanted.height()) / 2);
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

bool SheetOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    if (watched == card_ && event->type() == QEvent::LayoutRequest && isVisible()) place();
    return QWidget::eventFilter(watched, event);
}

}  // namespace morvane
