#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>

#include "ModelFixture.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"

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

}  // namespace
}  // namespace morvane
