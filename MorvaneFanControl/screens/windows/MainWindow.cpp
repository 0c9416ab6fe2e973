#include "MorvaneFanControl/screens/windows/MainWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "MorvaneFanControl/screens/windows/ServerVisibility.h"

namespace morvane {

MainWindow::MainWindow(QWidget* content) {
    setWindowTitle(QStringLiteral("Morvane Fan Control"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setMinimumSize(minimumWidth, minimumHeight);
    resize(contentWidth, contentHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setContent(content);
}

bool MainWindow::seen() const {
    if (!isVisible() || isMinimized() || windowHandle() == nullptr) return false;
    if (visibility_ && visibility_->covered()) return false;
    // Between showing and the window system's first exposure the window is
    // about to be seen: counting it unseen would turn the watching off and on
    // again (two readings for one opening).
    return awaitingExposure_ || windowHandle()->isExposed();
}

void MainWindow::setContent(QWidget* content) {
    delete content_;
    content_ = content;
    if (content_) layout()->addWidget(content_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    emit willClose();
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) emit visibilityChanged();
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The native window exists from the first show on; its exposure events
    // tell when the window system covers or uncovers it.
    if (!filtering_ && windowHandle()) {
        windowHandle()->installEventFilter(this);
        filtering_ = true;
        visibility_ = new ServerVisibility(this, [this] { emit visibilityChanged(); });
    }
    awaitingExposure_ = windowHandle() && !windowHandle()->isExposed();
    emit visibilityChanged();
}

void MainWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    awaitingExposure_ = false;
    emit visibilityChanged();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        if (windowHandle()->isExposed()) awaitingExposure_ = false;
        emit visibilityChanged();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace morvane
