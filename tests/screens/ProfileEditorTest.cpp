/*
 * Tests ProfileEditor against a real model supplied by ScreenWorld. The fixture stores custom
 * profiles by writing whole settings back, and reads the stored copy to see what the editor has
 * saved. Each test builds an editor on a profile and finds its controls by object name. It drives
 * them by calls, clicks, keys, the mouse or the wheel, then compares what is shown with what is
 * stored.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>

#include "MorvaneFanControl/screens/profiles/ProfileEditor.h"
#include "MorvaneFanControl/ui/charts/CurveEditor.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/SegmentedChoice.h"
#include "Quellis/profiles/BuiltInProfiles.h"
#include "tests/screens/ScreenWorld.h"

namespace morvane {
namespace {

using editing::Kind;
using screentest::find;
using screentest::shown;

class ProfileEditorTest : public ::testing::Test {
protected:
    // Reads the profile back from the model, so it reflects every save the editor has made.
    Profile stored(const std::string& id) { return world.model->profile(id); }
    // Copies the settings, appends one profile and writes them back whole.
    void addCustom(Profile profile) {
        Settings settings = world.model->settings();
        settings.customProfiles.push_back(std::move(profile));
        world.model->setSettings(settings);
    }

    screentest::ScreenWorld world;
};

// For a built-in profile, the name is a label, not a field, the controls are disabled, the point
// and delete buttons do not exist, and the chart cannot be edited.
TEST_F(ProfileEditorTest, BuiltInProfilesAreReadOnly) {
    const Settings before = world.model->settings();
    ProfileEditor editor(*world.model, BuiltInProfiles::balanced());
    EXPECT_TRUE(shown(editor, "editor.name"));
    EXPECT_FALSE(editor.findChild<QLineEdit*>("editor.nameField"));
    EXPECT_TRUE(shown(editor, "editor.builtInHint"));
    EXPECT_FALSE(find(editor, "editor.mode")->isEnabled());
    EXPECT_FALSE(find(editor, "editor.sensor")->isEnabled());
    EXPECT_FALSE(find(editor, "editor.hysteresis.up")->isEnabled());
    EXPECT_FALSE(editor.findChild<QWidget*>("editor.addPoint"));
    EXPECT_FALSE(editor.findChild<QWidget*>("editor.removePoint"));
    EXPECT_FALSE(editor.findChild<QWidget*>("editor.delete"));
    EXPECT_FALSE(find<CurveEditor>(editor, "editor.chart")->editable());

    // Called directly, bypassing the disabled widgets; the settings still stay unchanged.
    editor.setKind(Kind::fixed);
    editor.addPoint();
    EXPECT_EQ(world.model->settings(), before);

    // Duplicating adds a custom copy; the editor keeps the built-in.
    find<MorvaneButton>(editor, "editor.duplicate")->click();
    EXPECT_EQ(world.model->settings().customProfiles.size(), 1u);
    EXPECT_EQ(editor.profile().id, "balanced");
}

TEST_F(ProfileEditorTest, ModeSwitchInstallsTheDefaultAndSavesSameModeDoesNothing) {
    // Fields in order: id, name, mode and a flag left false.
    addCustom({"c", "Mine", ProfileMode::fixed(30), false});
    ProfileEditor editor(*world.model, stored("c"));
    // Same kind as the current one: nothing is saved and the share stays at 30.
    editor.setKind(Kind::fixed);
    EXPECT_EQ(stored("c").mode, ProfileMode::fixed(30));
    // The profile never had a curve, so it gets the default one.
    editor.setKind(Kind::curve);
    EXPECT_EQ(stored("c").mode, ProfileMode::curve(editing::defaultCurve()));
    EXPECT_TRUE(shown(editor, "editor.chart"));
    editor.setKind(Kind::system);
    EXPECT_EQ(stored("c").mode, ProfileMode::system());
    EXPECT_TRUE(shown(editor, "editor.systemHint"));
    // The 30 held before the curve and system modes comes back instead of the default 50.
    editor.setKind(Kind::fixed);
    EXPECT_EQ(stored("c").mode, ProfileMode::fixed(30)) << "the share it had";

    // A profile that never had a fixed share gets 50 %.
    addCustom({"d", "Other", ProfileMode::system(), false});
    ProfileEditor other(*world.model, stored("d"));
    other.setKind(Kind::fixed);
    EXPECT_EQ(stored("d").mode, ProfileMode::fixed(50));
}

// Switching away from a curve and back does not lose it: the edited points
// and hysteresis come back, and so does the last fixed share, while the
// editor shows the profile.
TEST_F(ProfileEditorTest, SwitchingBackRestoresTheLastCurveAndShare) {
    const FanCurve edited(SensorGroup::cpu, {{40, 10}, {60, 30}, {80, 70}, {95, 100}}, 4);
    addCustom({"c", "Mine", ProfileMode::curve(edited), false});
    ProfileEditor editor(*world.model, stored("c"));
    // The profile started as a curve with no fixed share, so fixed gives 50; curve then restores
    // the edited points and hysteresis exactly.
    editor.setKind(Kind::fixed);
    EXPECT_EQ(stored("c").mode, ProfileMode::fixed(50));
    editor.setKind(Kind::curve);
    EXPECT_EQ(stored("c").mode, ProfileMode::curve(edited));
    EXPECT_EQ(find<CurveEditor>(editor, "editor.chart")->curve(), edited);

    // The share set in fixed mode comes back after a curve and macOS.
    editor.setKind(Kind::fixed);
    auto* slider = find<QSlider>(editor, "editor.slider");
    // 72 % of the slider's range, whatever its maximum is.
    slider->setValue(slider->maximum() * 72 / 100);
    // The share has to survive two switches, through system and curve, before fixed comes back.
    editor.setKind(Kind::system);
    editor.setKind(Kind::curve);
    EXPECT_EQ(stored("c").mode, ProfileMode::curve(edited));
    editor.setKind(Kind::fixed);
    EXPECT_EQ(stored("c").mode, ProfileMode::fixed(72));
}

TEST_F(ProfileEditorTest, SliderStoresTheRoundedShareOnRelease) {
    addCustom({"c", "Mine", ProfileMode::fixed(30), false});
    ProfileEditor editor(*world.model, stored("c"));
    auto* slider = find<QSlider>(editor, "editor.slider");
    // With the slider held down, the editor's own profile takes the rounded share (376 shows as
    // 38), but the model keeps 30 until the slider is released.
    slider->setSliderDown(true);
    slider->setValue(376);  // 37.6 %
    EXPECT_EQ(editor.profile().mode, ProfileMode::fixed(38));
    EXPECT_EQ(stored("c").mode, ProfileMode::fixed(30));  // not while moving
    slider->setSliderDown(false);
    EXPECT_EQ(stored("c").mode, ProfileMode::fixed(38));
    // The label shows the whole percent, followed by a no-break space.
    EXPECT_EQ(screentest::text(editor, "editor.speed"), "38\u00A0%");
}

// A click on the track, the keys and the wheel each end their movement at
// once: the whole percent shown is the one stored, and it survives a change
// of the profile shown.
TEST_F(ProfileEditorTest, EveryWayOfMovingTheSliderStoresTheWholePercentShown) {
    addCustom({"c", "Mine", ProfileMode::fixed(30), false});
    ProfileEditor editor(*world.model, stored("c"));
    // The editor is sized and shown off screen so the slider has real geometry for the mouse and
    // wheel positions below.
    editor.setAttribute(Qt::WA_DontShowOnScreen);
    editor.resize(500, 400);
    editor.show();
    auto* slider = find<QSlider>(editor, "editor.slider");
    // Press and release go straight to the slider, as one key stroke.
    const auto key = [&](int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
        QApplication::sendEvent(slider, &press);
        QApplication::sendEvent(slider, &release);
    };
    // -1 stands for a stored mode that is not fixed, so any such mode fails the comparison.
    const auto storedShare = [&] { return stored("c").mode.fixedPercent().value_or(-1); };
    const auto expectShownAndStored = [&](double percent, const char* how) {
        EXPECT_EQ(storedShare(), percent) << how;
        EXPECT_EQ(editor.profile().mode, ProfileMode::fixed(percent)) << how;
        EXPECT_EQ(screentest::text(editor, "editor.speed"), std::to_string(int(percent)) + "\u00A0%") << how;
    };

    // From 30, right gives 31 and two lefts give 29; page up adds 10 for 39, and page down returns
    // to 29.
    key(Qt::Key_Right);
    expectShownAndStored(31, "arrow right");
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    expectShownAndStored(29, "arrow left twice");
    key(Qt::Key_PageUp);
    expectShownAndStored(39, "page up");
    key(Qt::Key_PageDown);
    expectShownAndStored(29, "page down");

    // A click on the track far right of the knob.
    const QPointF far(slider->width() - 3, slider->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, far, slider->mapToGlobal(far), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, far, slider->mapToGlobal(far), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(slider, &press);
    QApplication::sendEvent(slider, &release);
    // The exact value depends on the slider's click behaviour, so the test checks only the
    // direction and that shown and stored agree.
    EXPECT_GT(storedShare(), 29) << "the knob moved towards the click";
    expectShownAndStored(storedShare(), "click on the track");

    const double beforeWheel = storedShare();
    const QPointF middle(slider->width() / 2.0, slider->height() / 2.0);
    // An angle delta of (0, -120) is one notch downwards.
    QWheelEvent wheel(middle, slider->mapToGlobal(middle), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_LT(storedShare(), beforeWheel) << "the wheel turned down";
    expectShownAndStored(storedShare(), "wheel");

    // Showing another profile and coming back finds the share stored.
    const double last = storedShare();
    // A fresh editor reads only the model, so it proves the share was stored, not just kept in the
    // old editor.
    ProfileEditor again(*world.model, stored("c"));
    EXPECT_EQ(again.profile().mode, ProfileMode::fixed(last));
}

TEST_F(ProfileEditorTest, PointButtonsFollowTheLimits) {
    FanCurve curve(SensorGroup::hottest, {{50, 10}, {70, 50}}, 2);
    addCustom({"c", "Mine", ProfileMode::curve(curve), false});
    ProfileEditor editor(*world.model, stored("c"));
    auto* add = find<QToolButton>(editor, "editor.addPoint");
    auto* remove = find<QToolButton>(editor, "editor.removePoint");
    // Two points is the lower limit; six adds reach the upper limit of 8, and one removal enables
    // adding again.
    EXPECT_FALSE(remove->isEnabled());  // two points
    for (int i = 0; i < 6; ++i) add->click();
    EXPECT_EQ(stored("c").mode.fanCurve()->points.size(), 8u);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_EQ(stored("c").mode.fanCurve()->points.size(), 7u);
    EXPECT_TRUE(add->isEnabled());

    // Hysteresis goes from 2 to 3, and the label shows it in °C.
    find<QToolButton>(editor, "editor.hysteresis.up")->click();
    EXPECT_EQ(stored("c").mode.fanCurve()->hysteresis, 3);
    EXPECT_EQ(screentest::text(editor, "editor.hysteresis"), "Hysteresis: 3\u00A0°C");
}

TEST_F(ProfileEditorTest, UseChoosesTheProfile) {
    addCustom({"c", "Mine", ProfileMode::fixed(30), false});
    ProfileEditor editor(*world.model, stored("c"));
    EXPECT_FALSE(shown(editor, "editor.selected"));
    // Use stores the id as the chosen profile, then swaps the use button for the selected mark.
    find<MorvaneButton>(editor, "editor.use")->click();
    EXPECT_EQ(world.model->settings().chosenProfileID, "c");
    EXPECT_TRUE(shown(editor, "editor.selected"));
    EXPECT_FALSE(shown(editor, "editor.use"));
}

}  // namespace
}  // namespace morvane
