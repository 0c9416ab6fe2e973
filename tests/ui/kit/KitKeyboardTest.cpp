// The kit's controls driven by keys: Tab reaches each, Space (and the arrows
// where the control's kind expects them) operates it, and while it has a focus
// the keyboard gave it, a ring of the theme's accent lines its edge.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/LinkButton.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/ProfileChip.h"
#include "MorvaneFanControl/ui/kit/SegmentedChoice.h"
#include "MorvaneFanControl/ui/kit/SwitchRow.h"
#include "MorvaneFanControl/ui/kit/ThemeSwatch.h"
#include "MorvaneFanControl/ui/kit/ThemedCheckBox.h"
#include "Quellis/profiles/BuiltInProfiles.h"
#include "tests/ui/KitTestSupport.h"

namespace morvane {
namespace {

// A window with a text field first, then the control under test, shown and
// active so that focus moves as it does on a desktop.
class KeyWindow {
public:
    // The layout reparents the control into the window, which then owns and destroys it; focus
    // starts in the field, so one Tab moves it to the control.
    explicit KeyWindow(QWidget* control) {
        window_.setObjectName("window");
        auto* column = new QVBoxLayout(&window_);
        field_ = new QLineEdit;
        field_->setObjectName("field");
        column->addWidget(field_);
        column->addWidget(control);
        column->addStretch(1);
        kit::setAppearance(&window_, Appearance::light);
        window_.resize(420, 260);
        window_.show();
        // Making the window active lets focus changes and their reasons happen as on a desktop
        // instead of being held back.
        QApplication::setActiveWindow(&window_);
        field_->setFocus(Qt::OtherFocusReason);
    }

    // One key pressed and let go in the widget that has the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // With no focus widget the key goes to the window.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window_;
        // Space also carries its text " ", which widgets reading the text of a key rely on; other
        // keys carry none.
        QKeyEvent down(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QApplication::sendEvent(target, &up);
    }

    QWidget& window() { return window_; }

private:
    QWidget window_;
    QLineEdit* field_ = nullptr;
};

// Sends press then release straight to the widget, so it acts before this returns.
void clickAt(QWidget& widget, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
}

// The control as it draws now, its ring included.
QImage drawn(QWidget& control) { return kittest::draw(control); }

// The ring's expected colour, taken from the light palette that KeyWindow sets.
QColor accent() { return kittest::palette(Palette::Field::accent, Appearance::light); }

class KitKeyboard : public ::testing::Test {
protected:
    void SetUp() override { kittest::useBundle(); }
};

TEST_F(KitKeyboard, TabReachesASegmentedChoiceAndTheArrowsChangeIt) {
    int selection = 1;
    auto* choice = new SegmentedChoice<int>({{1, "macOS"}, {2, "Fixed"}, {3, "Curve"}}, Binding<int>::of(selection));
    choice->setObjectName("choice");
    KeyWindow keys(choice);
    // Focus is still in the field, so the choice shows no ring.
    EXPECT_FALSE(kit::showsFocusRing(choice));

    keys.press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), keys.window().findChild<QWidget*>("choice"));
    EXPECT_TRUE(kit::showsFocusRing(choice));

    const std::vector<std::pair<int, int>> steps = {{Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Right, 3},
                                                    {Qt::Key_Left, 2},  {Qt::Key_Home, 1},  {Qt::Key_End, 3},
                                                    {Qt::Key_Up, 2},    {Qt::Key_Down, 3}};
    for (const auto& [key, expected] : steps) {
        keys.press(key);
        // The key code prints in hex.
        EXPECT_EQ(selection, expected) << "after key " << std::hex << key;
        EXPECT_EQ(QApplication::focusWidget(), choice) << "an arrow keeps the focus in the choice";
    }

    // The ring: accent on the capsule's leading edge, halfway down.
    QApplication::sendPostedEvents();
    const QImage image = drawn(*choice);
    // Pixel 1 across, halfway down, must be within 40 of the accent.
    EXPECT_TRUE(kittest::near(image.pixelColor(1, image.height() / 2), accent(), 40))
        << image.pixelColor(1, image.height() / 2).name().toStdString();

    // Backtab sends the focus back to the field.
    keys.press(Qt::Key_Backtab);
    EXPECT_FALSE(kit::showsFocusRing(choice)) << "the ring goes with the focus";
}

TEST_F(KitKeyboard, AClickGivesTheFocusWithoutARingUntilAKeyIsPressed) {
    int selection = 1;
    auto* choice = new SegmentedChoice<int>({{1, "Light"}, {2, "Dark"}}, Binding<int>::of(selection));
    KeyWindow keys(choice);
    QApplication::sendPostedEvents();
    // The focus arrives with the mouse reason first, so the ring stays off.
    choice->setFocus(Qt::MouseFocusReason);
    clickAt(*choice, choice->segmentRects()[1].center());
    EXPECT_EQ(selection, 2);
    EXPECT_FALSE(kit::showsFocusRing(choice));
    const QImage image = drawn(*choice);
    // No accent at the edge where the keyboard's ring would be.
    EXPECT_FALSE(kittest::near(image.pixelColor(1, image.height() / 2), accent(), 40));
    // A key pressed while the choice holds the focus turns the ring on.
    keys.press(Qt::Key_Left);
    EXPECT_EQ(selection, 1);
    EXPECT_TRUE(kit::showsFocusRing(choice));
}

// Each clickable control of the kit: made, then how often it has acted.
struct Control {
    const char* name;
    // Builds the control and hooks its action to bump the counter it is given by reference; acted
    // must outlive the widget, as in the loop below.
    std::function<QWidget*(int& acted)> make;
    // Space for most controls; the quiet button and the link are operated by Return and Enter.
    int key;  // the key that operates it
};

TEST_F(KitKeyboard, EveryClickableControlIsReachedByTabOperatedByKeyAndShowsItsRing) {
    const std::vector<Control> controls = {
        {"primary button",
         [](int& acted) {
             auto* button = new MorvaneButton("Use", true);
             QObject::connect(button, &QPushButton::clicked, [&acted] { ++acted; });
             return button;
         },
         Qt::Key_Space},
        {"quiet button, Return",
         [](int& acted) {
             auto* button = new MorvaneButton("Duplicate", false);
             QObject::connect(button, &QPushButton::clicked, [&acted] { ++acted; });
             return button;
         },
         Qt::Key_Return},
        {"link, Enter",
         [](int& acted) {
             auto* link = new LinkButton("Privacy");
             QObject::connect(link, &QPushButton::clicked, [&acted] { ++acted; });
             return link;
         },
         Qt::Key_Enter},
        {"chip", [](int& acted) { return new ProfileChip(BuiltInProfiles::cool(), false, [&acted] { ++acted; }); },
         Qt::Key_Space},
        {"swatch", [](int& acted) { return new ThemeSwatch(AppTheme::graphite, false, [&acted] { ++acted; }); },
         Qt::Key_Space},
        {"switch",
         [](int& acted) {
             auto* control = new Switch;
             // Toggled counts changes of state, so one Space must change it exactly once.
             QObject::connect(control, &QAbstractButton::toggled, [&acted] { ++acted; });
             return control;
         },
         Qt::Key_Space},
        {"check box",
         [](int& acted) {
             auto* box = new ThemedCheckBox;
             box->setText("I agree");
             QObject::connect(box, &QAbstractButton::toggled, [&acted] { ++acted; });
             return box;
         },
         Qt::Key_Space},
    };
    for (const Control& control : controls) {
        SCOPED_TRACE(control.name);
        // acted is declared before keys, so it outlives the window that destroys the widget at the
        // end of each pass.
        int acted = 0;
        QWidget* widget = control.make(acted);
        widget->setObjectName("control");
        KeyWindow keys(widget);
        keys.press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), keys.window().findChild<QWidget*>("control"));
        EXPECT_TRUE(kit::showsFocusRing(widget));
        QApplication::sendPostedEvents();
        const QImage image = drawn(*widget);
        // The top edge, halfway across, is where the ring must show.
        const QColor top = image.pixelColor(image.width() / 2, 0);
        EXPECT_TRUE(kittest::near(top, accent(), 40)) << top.name().toStdString();
        keys.press(control.key);
        // Exactly one action for one press and release of the key.
        EXPECT_EQ(acted, 1);
    }
}

}  // namespace
}  // namespace morvane
