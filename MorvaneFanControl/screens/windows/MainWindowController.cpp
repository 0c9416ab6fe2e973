#include "MorvaneFanControl/screens/windows/MainWindowController.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTimer>

namespace morvane {

MainWindowController::MainWindowController(Hooks hooks, UserDefaults defaults, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), defaults_(std::move(defaults)) {}

MainWindowController::~MainWindowController() { QObject::disconnect(visibilityObserver_); }

void MainWindowController::showMain() {
    if (!window_) build();
    policy_ = ActivationPolicy::regular;
    if (hooks_.setWatching) hooks_.setWatching(true);
    if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool MainWindowController::windowClosed() const { return !window_ || !window_->isVisible(); }

void MainWindowController::saveFrame() {
    if (!window_) return;
    // A failed write only loses the frame for the next opening.
    (void)defaults_.setText(frameAutosaveName, window_->saveGeometry().toBase64().toStdString());
}

void MainWindowController::build() {
    window_ = std::make_unique<MainWindow>(hooks_.makeContent ? hooks_.makeContent() : nullptr);
    if (hooks_.background) {
        QPalette palette = window_->palette();
        palette.setColor(QPalette::Window, hooks_.background());
        window_->setPalette(palette);
        window_->setAutoFillBackground(true);
    }
    if (auto* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    if (auto stored = defaults_.text(frameAutosaveName))
        window_->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*stored)));

    connect(window_.get(), &MainWindow::willClose, this, &MainWindowController::windowWillClose);
    // Each change is looked at on a later turn of the event loop, once the
    // window's state has settled.
    visibilityObserver_ = connect(window_.get(), &MainWindow::visibilityChanged, this,
                                  &MainWindowController::reportVisibility, Qt::QueuedConnection);
}

void MainWindowController::reportVisibility() {
    if (!window_) return;
    if (hooks_.setWatching) hooks_.setWatching(window_->seen());
}

void MainWindowController::windowWillClose() {
    saveFrame();
    if (hooks_.setWatching) hooks_.setWatching(false);
    // After the close has completed; the controller's lifetime bounds the work.
    QTimer::singleShot(0, this, [this] { releaseWindow(); });
}

void MainWindowController::releaseWindow() {
    if (!window_) return;
    // Shown again before this ran: keep the window, still the regular application.
    if (window_->isVisible()) return;
    policy_ = ActivationPolicy::accessory;
    QObject::disconnect(visibilityObserver_);
    window_.reset();
}

}  // namespace morvane
