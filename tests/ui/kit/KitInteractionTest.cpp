// Clicks and toggles of the interactive components reach their callbacks and
// bindings, once per click.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>

#include "MorvaneFanControl/ui/kit/ProfileChip.h"
#include "MorvaneFanControl/ui/kit/SegmentedChoice.h"
#include "MorvaneFanControl/ui/kit/SwitchRow.h"
#include "MorvaneFanControl/ui/kit/ThemeSwatch.h"
#include "Quellis/profiles/BuiltInProfiles.h"
#include "tests/ui/KitTestSupport.h"

namespace morvane {
namespace {

// Sends press then release straight to the widget at a point in its own coordinates, so any
// callback has run when this returns; the release holds no buttons.
void click(QWidget& widget, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
}

class KitInteraction : public ::testing::Test {
protected:
    void SetUp() override { kittest::useBundle(); }
};

TEST_F(KitInteraction, ProfileChipShowsTheLocalizedProfileAndRunsItsActionOnce) {
    int runs = 0;
    const Profile& cool = BuiltInProfiles::cool();
    ProfileChip chip(cool, false, [&] { ++runs; });
    // Rendering at the size hint gives the chip the real width and height the clicks are computed
    // from.
    kittest::render(chip, chip.sizeHint());
    EXPECT_EQ(chip.text().toStdString(), cool.displayName());
    EXPECT_EQ(chip.toolTip().toStdString(), cool.summary());
    click(chip, QPointF(chip.width() / 2.0, chip.height() / 2.0));
    EXPECT_EQ(runs, 1);
    // (1, 1) lies in the corner's cut.
    click(chip, QPointF(1, 1));
    EXPECT_EQ(runs, 1) << "the rounded corner is outside the chip";
}

// The selected title is heavier, so a choice changed by its owner (another
// window, the menu) must take the width of its new selection in its layout.
TEST_F(KitInteraction, SegmentedChoiceTakesItsNewSizeWhenTheOwnerChangesTheSelection) {
    int selection = 1;
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    // The binding reads and writes selection, so changing the variable stands in for the owner
    // changing the value.
    auto* choice = new SegmentedChoice<int>({{1, "Light"}, {2, "Automatic appearance"}}, Binding<int>::of(selection));
    row->addWidget(choice);
    row->addStretch();
    kittest::render(window, {600, 60});
    // Handles the posted layout requests, so the size checked is what the layout gave the choice.
    QApplication::sendPostedEvents();
    ASSERT_EQ(choice->size(), choice->sizeHint());

    selection = 2;
    const QSize before = choice->size();
    // refresh rereads the binding; without it the choice would keep showing selection 1.
    choice->refresh();
    QApplication::sendPostedEvents();
    EXPECT_NE(choice->sizeHint(), before) << "the heavier title needs another width";
    EXPECT_EQ(choice->size(), choice->sizeHint());
    // The last segment, plus the control's padding, must still fit inside the new width.
    EXPECT_GE(choice->width(), choice->segmentRects().back().right() + SegmentedControl::padding);
}

TEST_F(KitInteraction, ThemeSwatchRunsItsActionOnce) {
    int runs = 0;
    ThemeSwatch swatch(AppTheme::paper, false, [&] { ++runs; });
    kittest::render(swatch, swatch.sizeHint());
    // The click lands 10 pixels above the swatch's bottom edge, centred across it.
    click(swatch, QPointF(swatch.width() / 2.0, swatch.height() - 10.0));
    EXPECT_EQ(runs, 1);
}

TEST_F(KitInteraction, SwitchRowWritesTogglesAndShowsTheOwnersChanges) {
    bool on = false;
    int writes = 0;
    // The setter counts its calls, so the test can tell a write from the owner's own change.
    SwitchRow row("Open at login", QStringLiteral("A long explanation that wraps."),
                  Binding<bool>{[&] { return on; },
                                [&](const bool& next) {
                                    on = next;
                                    ++writes;
                                }});
    // The row is rendered 400 wide so the explanation wraps and the height follows its hint.
    kittest::render(row, {400, row.sizeHint().height()});
    Switch& control = *row.control();
    // The click goes to the switch inside the row, not to the row.
    click(control, QPointF(control.width() / 2.0, control.height() / 2.0));
    EXPECT_TRUE(on);
    EXPECT_EQ(writes, 1);

    // The owner changes the value: the switch follows without writing it back.
    on = false;
    row.refresh();
    EXPECT_FALSE(control.isChecked());
    EXPECT_EQ(writes, 1);
}

}  // namespace
}  // namespace morvane
