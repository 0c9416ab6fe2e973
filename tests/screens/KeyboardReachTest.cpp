// The screens driven by keys as a person without a pointer does: Tab reaches
// the segmented choices and the rows, the arrows change a choice or move along
// the rows, Space operates what has the focus, and the focused control shows
// its ring.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

#include "MorvaneFanControl/screens/profiles/ProfileEditor.h"
#include "MorvaneFanControl/screens/profiles/ProfilesView.h"
#include "MorvaneFanControl/screens/settings/LookCard.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "tests/screens/AnsweringPanel.h"
#include "tests/screens/ScreenWorld.h"

namespace morvane {
namespace {

using screentest::find;

// Shows root as an active window and presses keys in whatever has the focus.
class Keys {
public:
    explicit Keys(QWidget& root) : root_(root) {
        root_.resize(1000, 720);
        root_.show();
        QApplication::setActiveWindow(&root_);
    }

    void press(int key) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &root_;
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(target, &up);
    }

    // Tab until the widget named name has the focus; false after a whole round without it.
    bool tabTo(const QString& name) {
        for (int presses = 0; presses < 80; ++presses) {
            press(Qt::Key_Tab);
            if (focused() == name) return true;
        }
        return false;
    }

    static QString focused() {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

private:
    QWidget& root_;
};

class KeyboardReach : public ::testing::Test {
protected:
    Profile stored(const std::string& id) { return world.model->profile(id); }

    screentest::ScreenWorld world;
};

TEST_F(KeyboardReach, TheEditorsModeChoiceIsReachedByTabAndChangedByTheArrows) {
    Settings settings = world.model->settings();
    settings.customProfiles.push_back({"c", "Mine", ProfileMode::fixed(30), false});
    world.model->setSettings(settings);
    ProfileEditor editor(*world.model, stored("c"));
    Keys keys(editor);
    ASSERT_TRUE(keys.tabTo("editor.mode"));
    auto* choice = find(editor, "editor.mode");
    EXPECT_TRUE(kit::showsFocusRing(choice));

    keys.press(Qt::Key_Right);
    EXPECT_TRUE(stored("c").mode.fanCurve() != nullptr) << "Fixed → Curve";
    keys.press(Qt::Key_Left);
    EXPECT_EQ(stored("c").mode, ProfileMode::fixed(30));
    keys.press(Qt::Key_Left);
    EXPECT_EQ(stored("c").mode, ProfileMode::system());
    EXPECT_EQ(Keys::focused(), "editor.mode") << "the choice keeps the focus while the editor changes below it";
}

TEST_F(KeyboardReach, TheAppearanceChoiceIsReachedByTabAndChangedByTheArrows) {
    LookCard card(*world.model);
    Keys keys(card);
    ASSERT_TRUE(keys.tabTo("settings.appearance"));
    const AppAppearance before = world.model->settings().appearance;
    keys.press(Qt::Key_End);
    EXPECT_EQ(world.model->settings().appearance, AppAppearance::dark);
    keys.press(Qt::Key_Left);
    EXPECT_EQ(world.model->settings().appearance, AppAppearance::light);
    EXPECT_NE(before, AppAppearance::light);
    EXPECT_TRUE(kit::showsFocusRing(find(card, "settings.appearance")));

    // The theme swatches follow in the order of Tab, and Space chooses one.
    ASSERT_TRUE(keys.tabTo("settings.theme.paper"));
    EXPECT_TRUE(kit::showsFocusRing(find(card, "settings.theme.paper")));
    keys.press(Qt::Key_Space);
    EXPECT_EQ(world.model->settings().theme, AppTheme::paper);
}

TEST_F(KeyboardReach, TheProfilesRowsAreWalkedWithTheArrowsAndOpenedWithSpace) {
    screentest::AnsweringPanel panel;
    ProfilesView view(*world.model, &panel);
    Keys keys(view);
    ASSERT_TRUE(keys.tabTo("profiles.row.system"));
    EXPECT_TRUE(kit::showsFocusRing(find(view, "profiles.row.system")));
    keys.press(Qt::Key_Down);
    const QString next = Keys::focused();
    ASSERT_TRUE(next.startsWith("profiles.row.") && next != "profiles.row.system") << next.toStdString();
    EXPECT_TRUE(kit::showsFocusRing(find(view, next)));
    keys.press(Qt::Key_Space);
    ASSERT_TRUE(view.editor());
    EXPECT_EQ("profiles.row." + view.editor()->profile().id, next.toStdString());
    keys.press(Qt::Key_Up);
    EXPECT_EQ(Keys::focused(), "profiles.row.system");
}

}  // namespace
}  // namespace morvane
