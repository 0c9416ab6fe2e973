/*
 * Tests the panel's row widgets: the fan rows, the speed bar, the temperature tiles, a row button
 * and the profile rows. Each fan test builds fan states with the helpers below, turns them into
 * rows through MenuBarContent::fanRows and hands them to FanRowList::show. It then reads the
 * resulting widgets back through rows(). Tests that measure positions or count layout passes show
 * the widget off screen and turn the event loop first, so the layout has really run. Tests that
 * set a language put L10n back to its default at the end, so later tests do not inherit it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/theme/Format.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/panel/FanRowList.h"
#include "MorvaneFanControl/screens/panel/PanelTiles.h"
#include "MorvaneFanControl/screens/panel/ProfileRowList.h"
#include "MorvaneFanControl/screens/windows/RowButton.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/Pill.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/profiles/BuiltInProfiles.h"

namespace morvane {
namespace {

// Every fan gets the range 1000 to 5000 rpm, so the default 3000 rpm of fans() sits exactly
// halfway; the index tells the fans apart.
FanState rowFan(std::int64_t index, double rpm) {
    FanState f;
    f.index = index;
    f.rpm = rpm;
    f.minimum = 1000;
    f.maximum = 5000;
    return f;
}

// Indexes run 0 to count - 1 and all fans share one rpm; a count of 0 gives an empty vector.
std::vector<FanState> fans(std::size_t count, double rpm = 3000) {
    std::vector<FanState> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(rowFan(static_cast<std::int64_t>(i), rpm));
    return out;
}

// Names of different lengths ("Left fan", "Right fan"; one, two and three
// fans in German and Spanish): every bar starts where the others do and is
// as long.
TEST(FanRowList, TheBarsLineUpWhateverTheNamesLengths) {
    // Three languages times two fan counts make six layouts; the language is set before the list
    // is built, so its names come out in that language.
    for (const char* language : {"en", "de", "es"})
        for (std::size_t count : {2, 3}) {
            L10n::set(language);
            FanRowList list;
            // A fixed width keeps the bar widths comparable from case to case.
            list.resize(292, 100);
            list.show(MenuBarContent::fanRows(fans(count)));
            // The widget is laid out as if shown but never appears; QWidget::show is named because
            // FanRowList's own show takes rows.
            list.setAttribute(Qt::WA_DontShowOnScreen);
            list.QWidget::show();
            QApplication::processEvents();
            const SpeedBar* first = list.rows().front().bar;
            for (const auto& row : list.rows()) {
                // mapTo(&list, QPoint()) gives each bar's left edge in the list's coordinates, so
                // bars nested at different depths are still compared on one axis.
                EXPECT_EQ(row.bar->mapTo(&list, QPoint()).x(), first->mapTo(&list, QPoint()).x())
                    << language << " " << count << " " << row.name->text().toStdString();
                EXPECT_EQ(row.bar->width(), first->width()) << language << " " << count;
            }
        }
    L10n::set(std::nullopt);
}

TEST(FanRowList, OneNamedRowPerFan) {
    L10n::set("en");
    FanRowList list;
    list.resize(292, 100);
    struct Case {
        std::size_t count;
        std::vector<std::string> names;
    };
    // One list is reused: each show replaces the rows before it, and the last case (0 fans after
    // 3) checks that the rows are cleared.
    for (const auto& c :
         {Case{1, {L10n::text("fan.single")}}, Case{2, {L10n::text("fan.left"), L10n::text("fan.right")}},
          Case{3,
               {L10n::text("fan.numbered", {{"n", 1}}), L10n::text("fan.numbered", {{"n", 2}}),
                L10n::text("fan.numbered", {{"n", 3}})}},
          Case{0, {}}}) {
        list.show(MenuBarContent::fanRows(fans(c.count)));
        ASSERT_EQ(list.rows().size(), c.count);
        // Names are compared with the L10n texts, so the test holds in whatever words the English
        // strings use.
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(list.rows()[i].name->text().toStdString(), c.names[i]);
    }
}

TEST(FanRowList, UpdatesRowsInPlaceWhileTheFansStayTheSame) {
    FanRowList list;
    list.show(MenuBarContent::fanRows(fans(2, 2000)));
    const auto* bar = list.rows()[0].bar;
    list.show(MenuBarContent::fanRows(fans(2, 4000)));
    // The same widget address proves the row was updated, not rebuilt.
    EXPECT_EQ(list.rows()[0].bar, bar) << "same fans, same widgets";
    EXPECT_EQ(list.rows()[0].speed->text().toStdString(), Format::rpmShort(4000));
}

// Counts the layout requests that reach a widget, its ancestors or the widgets inside it.
class LayoutRequests : public QObject {
public:
    // The filter sits on the application, so it sees events sent to any object; the destructor
    // removes it so it cannot outlive the test.
    explicit LayoutRequests(QWidget& widget) : widget_(widget) { qApp->installEventFilter(this); }
    ~LayoutRequests() override { qApp->removeEventFilter(this); }
    // Read directly by the test after the action under test.
    int count = 0;

protected:
    // A LayoutRequest counts when it goes to the watched widget, one of its ancestors or one of
    // its descendants; returning false lets every event through unchanged.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* target = qobject_cast<QWidget*>(object);
        if (event->type() == QEvent::LayoutRequest && target &&
            (target == &widget_ || target->isAncestorOf(&widget_) || widget_.isAncestorOf(target)))
            ++count;
        return false;
    }

private:
    // Held by reference, so the watched widget must outlive this filter.
    QWidget& widget_;
};

// A tick moves the fans by fractions of an rpm: the bars follow, and the panel
// around them is not laid out again while no text changed its size.
TEST(FanRowList, AReadingThatMovesOnlyTheBarsLaysNothingOut) {
    L10n::set("en");
    QWidget panel;
    // The list sits in a layout inside a parent, so a request that climbs to the panel is counted
    // too.
    auto* column = new QVBoxLayout(&panel);
    auto* list = new FanRowList;
    column->addWidget(list);
    panel.resize(292, 100);
    // The rpm values are fractional; the test relies on the formatted speed text keeping its size
    // between 3000.2 and 3000.4.
    list->show(MenuBarContent::fanRows(fans(2, 3000.2)));
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    panel.show();
    // Several turns of the loop let any deferred layout work finish before counting starts, so
    // only requests caused by the second show are counted.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    const int nameWidth = list->rows()[0].name->width();

    // Installed only after the first layout has settled.
    LayoutRequests requests(*list);
    list->show(MenuBarContent::fanRows(fans(2, 3000.4)));
    QApplication::processEvents();
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(list->rows()[0].speed->text().toStdString(), Format::rpmShort(3000.4));
    EXPECT_EQ(list->rows()[0].name->width(), nameWidth);

    // Names of another language are measured again.
    L10n::set("de");
    // Same fans and same rpm, but the German names differ, so the name column must be measured
    // again.
    list->show(MenuBarContent::fanRows(fans(2, 3000.4)));
    QApplication::processEvents();
    EXPECT_EQ(list->rows()[0].name->text().toStdString(), L10n::text("fan.left"));
    // A width at least the size hint means the name is not cut off; equal widths on both rows keep
    // the bars lined up.
    EXPECT_GE(list->rows()[0].name->width(), list->rows()[0].name->sizeHint().width());
    EXPECT_GE(list->rows()[1].name->width(), list->rows()[1].name->sizeHint().width());
    EXPECT_EQ(list->rows()[0].name->width(), list->rows()[1].name->width());
    L10n::set(std::nullopt);
}

// Bar 200 px wide: 50 gives 100 px and 100 gives 200 px, so the fill is the percentage of the
// width; 1 would be 2 px, and the test expects MenuBarContent::minimumFill instead.
TEST(SpeedBar, StoppedFanShowsNoFillAndSlowFanTheMinimum) {
    SpeedBar bar;
    bar.resize(200, SpeedBar::height);
    bar.set(0, false);
    EXPECT_EQ(bar.fillWidth(), 0);
    bar.set(1, true);
    EXPECT_EQ(bar.fillWidth(), MenuBarContent::minimumFill);
    bar.set(50, true);
    EXPECT_EQ(bar.fillWidth(), 100);
    bar.set(100, true);
    EXPECT_EQ(bar.fillWidth(), 200);
}

// Only a GPU reading of 72 is given: tile 1 shows it through Format::celsius, while tiles 0 and 2
// show a dash.
TEST(PanelTiles, DashInTheMutedHeatColourWithoutAReading) {
    L10n::set("en");
    PanelTiles tiles;
    ThermalSnapshot snapshot;
    snapshot.readings.push_back({"Tg0", SensorGroup::gpu, 72, SensorReading::Source::smc, std::nullopt});
    tiles.show(MenuBarContent::tiles(snapshot));
    EXPECT_EQ(tiles.value(0)->text(), "-");
    EXPECT_EQ(tiles.value(1)->text().toStdString(), Format::celsius(72));
    EXPECT_EQ(tiles.value(2)->text(), "-");
    // Both colours are resolved against the same widget, so theme lookups compare as concrete
    // colours.
    EXPECT_EQ(kit::resolve(tiles.value(0)->color(), &tiles), kit::resolve(Theme::heat(std::nullopt), &tiles));
}

TEST(RowButton, TextsInsideDrawInTheirOwnColour) {
    // A wide, heavy "MMMM" at 24 px inks plenty of pixels in the accent colour.
    RowButton button(7, QMargins(7, 5, 7, 5), 8);
    auto* label =
        new Label(QStringLiteral("MMMM"), kit::systemFont(24, QFont::Black), Theme::hex(Palette::Field::accent));
    button.add(label);
    button.resize(160, 44);
    const QColor wanted = kit::resolve(Theme::hex(Palette::Field::accent), label);
    // grab() renders the button with its child label into an image, which is then scanned pixel by
    // pixel.
    const QImage image = button.grab().toImage();
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() && !found; ++x) {
            const QColor at = image.pixelColor(x, y);
            // A pixel matches when its summed channel distance from the wanted colour is under 40;
            // for example, 10 off in each channel sums to 30 and counts.
            found = std::abs(at.red() - wanted.red()) + std::abs(at.green() - wanted.green()) +
                        std::abs(at.blue() - wanted.blue()) <
                    40;
        }
    EXPECT_TRUE(found) << "not in the button's text colour";
}

// The callback records each chosen id; the custom profile list is empty, so there are exactly as
// many rows as built-in profiles.
TEST(ProfileRowList, CheckMarkOnTheActiveRowAndReasonPillOnlyForARule) {
    L10n::set("en");
    std::vector<std::string> chosen;
    ProfileRowList list([&](const std::string& id) { chosen.push_back(id); });
    const auto& builtIns = BuiltInProfiles::all();
    // With no reason text, the pill stays hidden and only row 1, the chosen one, is checked.
    list.show(MenuBarContent::profileRows({}, builtIns[1].id), std::nullopt);
    ASSERT_EQ(list.rows().size(), builtIns.size());
    for (std::size_t i = 0; i < builtIns.size(); ++i) EXPECT_EQ(list.rows()[i].checked, i == 1) << i;
    EXPECT_TRUE(list.reason()->isHidden());

    // A reason makes the pill visible with that text, and the check moves to row 2.
    list.show(MenuBarContent::profileRows({}, builtIns[2].id), "On battery");
    EXPECT_FALSE(list.reason()->isHidden());
    EXPECT_EQ(list.reason()->text(), "On battery");
    EXPECT_TRUE(list.rows()[2].checked);

    // Clicking row 0 reports the id of the first built-in through the callback.
    list.rows()[0].button->click();
    EXPECT_EQ(chosen, std::vector<std::string>{builtIns[0].id});
}

}  // namespace
}  // namespace morvane
