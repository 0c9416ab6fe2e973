#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>

#include "ModelFixture.h"
#include "MorvaneFanControl/screens/panel/MenuBarView.h"
#include "MorvaneFanControl/screens/windows/MainView.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "MorvaneFanControl/ui/kit/Environment.h"

namespace morvane {
namespace {

using screentest::ModelFixture;

void choose(AppModel& model, AppAppearance appearance) {
    Settings settings = model.settings();
    settings.appearance = appearance;
    model.setSettings(settings);
}

// Qt's own controls that are not drawn inside a window of ours (a picker's
// list, a menu) take the theme's colours in the appearance in force, and the
// desktop's own appearance stays what "system" follows.
TEST(WindowAppearance, QtControlsFollowTheAppearanceInForceAndSystemStaysTheDesktops) {
    ModelFixture f;
    const QPalette desktopPalette = QGuiApplication::palette();
    choose(*f.model, AppAppearance::system);
    const Appearance desktop = WindowAppearance::of(*f.model);
    const Appearance other = desktop == Appearance::dark ? Appearance::light : Appearance::dark;
    const auto button = [](Appearance appearance) {
        return WindowAppearance::palette(appearance).color(QPalette::Button);
    };
    ASSERT_NE(button(desktop), button(other)) << "the theme's two appearances differ";

    QWidget window;
    choose(*f.model, other == Appearance::dark ? AppAppearance::dark : AppAppearance::light);
    WindowAppearance::apply(&window, *f.model);
    EXPECT_EQ(QComboBox().palette().color(QPalette::Button), button(other));
    EXPECT_EQ(QMenu().palette().color(QPalette::Window), WindowAppearance::palette(other).color(QPalette::Window));

    choose(*f.model, AppAppearance::system);
    EXPECT_EQ(WindowAppearance::of(*f.model), desktop) << "the application's palette is not the desktop's";
    WindowAppearance::apply(&window, *f.model);
    EXPECT_EQ(QComboBox().palette().color(QPalette::Button), button(desktop));

    QApplication::setPalette(desktopPalette);
}

// A desktop that switches between light and dark while the application runs
// sets another application palette: with "system", the main window and the
// panel follow it each time, and so do Qt's own controls.
TEST(WindowAppearance, SystemFollowsADesktopThatSwitchesWhileTheWindowsAreOpen) {
    ModelFixture f;
    f.onboarded(true);
    choose(*f.model, AppAppearance::system);
    const QPalette lightDesktop(QColor(0xee, 0xee, 0xee));
    const QPalette darkDesktop(QColor(0x22, 0x22, 0x22));
    QApplication::setPalette(lightDesktop);
    MainView window(*f.model, AppSection::overview);
    MenuBarView panel(*f.model, {});
    for (const auto& [desktop, expected] :
         {std::pair{darkDesktop, Appearance::dark}, std::pair{lightDesktop, Appearance::light},
          std::pair{darkDesktop, Appearance::dark}}) {
        QApplication::setPalette(desktop);
        QApplication::processEvents();
        const QColor theme = WindowAppearance::palette(expected).color(QPalette::Window);
        EXPECT_EQ(WindowAppearance::of(*f.model), expected);
        EXPECT_EQ(kit::appearance(&window), expected);
        EXPECT_EQ(kit::appearance(&panel), expected);
        EXPECT_EQ(window.palette().color(QPalette::Window), theme);
        EXPECT_EQ(QMenu().palette().color(QPalette::Window), theme) << "Qt's own controls";
    }
    QApplication::setPalette(QPalette());
}

}  // namespace
}  // namespace morvane
