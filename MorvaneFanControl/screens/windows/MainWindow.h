#pragma once
// The main window's frame: a top-level widget that reports its closing and
// every change that may change whether it can be seen.
#include <QWidget>

namespace morvane {

class ServerVisibility;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 1080;
    static constexpr int contentHeight = 760;
    static constexpr int minimumWidth = 940;
    static constexpr int minimumHeight = 640;

    explicit MainWindow(QWidget* content);

    // Shown, not minimized, exposed by the window system (or about to be, once
    // shown) and not wholly covered by other windows.
    bool seen() const;
    // Sets the content, replacing (and deleting) the one before; none leaves it empty.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

signals:
    // The user (or the program) is closing the window; it hides once this returns.
    void willClose();
    // Shown, hidden, minimized, restored or exposure changed.
    void visibilityChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* content_ = nullptr;
    bool filtering_ = false;
    bool awaitingExposure_ = false;
    ServerVisibility* visibility_ = nullptr;
};

}  // namespace morvane
