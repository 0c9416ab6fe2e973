/*
 * Checks the controller that builds, shows, watches and releases the main window. The fixture
 * gives it a defaults file in a temporary folder, a content factory that counts its calls, a
 * watcher callback that records every on and off, and a fixed background. showMain builds the
 * window once, reuses it afterwards, and switches the activation policy to regular. A close turns
 * the watcher off at once but drops the window only on a later turn of the event loop, so a
 * showMain before that keeps the window. The frame is saved on close and read back by a later
 * controller that uses the same file.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <vector>

#include "MorvaneFanControl/screens/windows/MainWindowController.h"

namespace morvane {
namespace {

// A controller over plain content, recording the "main" watcher's calls.
struct Fixture {
    // Declared before controller, because members are built in declaration order and the
    // controller's initializer calls defaultsFile() and captures the counters.
    QTemporaryDir folder;
    std::vector<bool> watching;
    int built = 0;
    MainWindowController controller{{.makeContent =
                                         [this] {
                                             ++built;
                                             return new QWidget;
                                         },
                                     .setWatching = [this](bool on) { watching.push_back(on); },
                                     .background = [] { return QColor(Qt::darkGray); }},
                                    UserDefaults(defaultsFile())};

    std::filesystem::path defaultsFile() const { return folder.filePath("defaults.json").toStdString(); }
    // The last state the controller reported; false if it has reported none.
    bool watched() const { return !watching.empty() && watching.back(); }
};

void settleEvents() {
    // Three passes, so work posted during an earlier pass, such as the deferred release after a
    // close, is done before the checks.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

TEST(MainWindowController, ShowingTwiceReusesTheWindow) {
    Fixture f;
    EXPECT_EQ(f.controller.window(), nullptr);
    EXPECT_EQ(f.controller.activationPolicy(), ActivationPolicy::accessory);
    f.controller.showMain();
    MainWindow* first = f.controller.window();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Morvane Fan Control");
    EXPECT_EQ(first->size(), QSize(1080, 760));
    EXPECT_EQ(first->minimumSize(), QSize(940, 640));
    EXPECT_EQ(f.controller.activationPolicy(), ActivationPolicy::regular);
    EXPECT_FALSE(f.controller.windowClosed());
    f.controller.showMain();
    EXPECT_EQ(f.controller.window(), first);
    // A second showMain does not call makeContent again.
    EXPECT_EQ(f.built, 1);
}

TEST(MainWindowController, CloseDropsTheWindowAndTheNextShowBuildsAFreshOne) {
    Fixture f;
    f.controller.showMain();
    settleEvents();
    ASSERT_TRUE(f.watched());
    f.controller.window()->close();
    EXPECT_FALSE(f.watched()) << "the watcher goes off at once";
    EXPECT_TRUE(f.controller.windowClosed());
    // The watcher is already off and windowClosed is true, but the window object survives until
    // the event loop turns.
    ASSERT_NE(f.controller.window(), nullptr) << "dropped only on a later turn";
    settleEvents();
    EXPECT_EQ(f.controller.window(), nullptr);
    EXPECT_EQ(f.controller.activationPolicy(), ActivationPolicy::accessory);
    f.controller.showMain();
    EXPECT_EQ(f.built, 2) << "fresh content, so the window starts anew";
    EXPECT_TRUE(f.watched());
}

TEST(MainWindowController, ShowingAgainBeforeTheDeferredReleaseKeepsTheWindow) {
    Fixture f;
    f.controller.showMain();
    MainWindow* window = f.controller.window();
    window->close();
    // Shown again before any event processing, so the pending release must leave this window in
    // place.
    f.controller.showMain();
    settleEvents();
    EXPECT_EQ(f.controller.window(), window);
    EXPECT_EQ(f.built, 1);
    EXPECT_TRUE(f.watched());
    EXPECT_EQ(f.controller.activationPolicy(), ActivationPolicy::regular);
    // The visibility changes keep arriving from the kept window.
    window->hide();
    settleEvents();
    EXPECT_FALSE(f.watched());
}

TEST(MainWindowController, WatcherFollowsShowMinimizeAndHide) {
    Fixture f;
    f.controller.showMain();
    settleEvents();
    MainWindow* window = f.controller.window();
    // The checks that follow rely on this exposure to turn the watcher on.
    ASSERT_TRUE(window->windowHandle()->isExposed()) << "the offscreen platform exposes shown windows";
    EXPECT_TRUE(f.watched());
    window->showMinimized();
    settleEvents();
    EXPECT_FALSE(f.watched()) << "minimized";
    f.controller.showMain();
    settleEvents();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(f.watched()) << "restored";
    window->hide();
    settleEvents();
    EXPECT_FALSE(f.watched()) << "hidden";
    EXPECT_TRUE(f.controller.windowClosed());
}

TEST(MainWindowController, FrameIsSavedOnCloseAndRestored) {
    Fixture f;
    f.controller.showMain();
    f.controller.window()->setGeometry(120, 90, 1000, 700);
    // Read back rather than assumed, since the platform may adjust the geometry that was set.
    const QRect placed = f.controller.window()->geometry();
    f.controller.window()->close();
    settleEvents();
    EXPECT_TRUE(UserDefaults(f.defaultsFile()).text(MainWindowController::frameAutosaveName).has_value());

    // A later run reads the same defaults.
    MainWindowController later({.makeContent = [] { return new QWidget; }, .setWatching = {}, .background = {}},
                               UserDefaults(f.defaultsFile()));
    later.showMain();
    EXPECT_EQ(later.window()->geometry(), placed);
}

TEST(MainWindowController, AWindowWithoutStoredFrameIsCentred) {
    Fixture f;
    f.controller.showMain();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Allows up to 4 pixels between the two centres for rounding and frame margins.
    EXPECT_LE((f.controller.window()->frameGeometry().center() - screen.center()).manhattanLength(), 4);
}

}  // namespace
}  // namespace morvane
