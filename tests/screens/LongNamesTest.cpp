// A profile's or an application's name of any length: wherever it is shown it
// ends in "…" at the room it has, the whole name in its tooltip, and what
// stands beside it keeps its place and stays in view.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include "MorvaneFanControl/screens/panel/MenuBarView.h"
#include "MorvaneFanControl/screens/profiles/ProfileEditor.h"
#include "MorvaneFanControl/screens/profiles/ProfilesView.h"
#include "MorvaneFanControl/screens/windows/Sidebar.h"
#include "MorvaneFanControl/ui/kit/ElidedLabel.h"
#include "MorvaneFanControl/ui/kit/ProfileChip.h"
#include "Quellis/l10n/L10n.h"
#include "tests/screens/AnsweringPanel.h"
#include "tests/screens/ScreenWorld.h"

namespace morvane {
namespace {

using screentest::find;

// 240 characters in words, as a person might type them.
std::string longName() {
    std::string name;
    while (name.size() < 240) name += "Quiet evening profile for the office ";
    // The phrase has 37 characters, so seven copies make 259 and the cut leaves exactly 240.
    // expectSamePlaces relies on that length to tell the long pass from the short one.
    return name.substr(0, 240);
}

// U+2026, the single ellipsis character that a cut name must end with.
const QChar ellipsis(0x2026);

// Where widget lies in root.
QRect placeIn(const QWidget& root, const QWidget& widget) { return {widget.mapTo(&root, QPoint(0, 0)), widget.size()}; }

class LongNames : public ::testing::Test {
protected:
    // A custom profile "mine" of that name, chosen.
    void choose(const std::string& name) {
        Settings settings = world.model->settings();
        // Replaces every custom profile with "mine" alone, so the row and menu names used below
        // refer to that profile.
        settings.customProfiles = {{"mine", name, ProfileMode::fixed(40), false}};
        settings.chosenProfileID = "mine";
        world.model->setSettings(settings);
        // Screens follow the model on a later turn of the event loop, so the change is drained
        // before a screen is built.
        screentest::ScreenWorld::drain();
    }

    // The places of the named widgets of a screen made by make, shown at size,
    // with a short name and then with a long one.
    template <class Make>
    void expectSamePlaces(Make make, QSize size, const std::vector<QString>& names, const QString& nameRow,
                          const QString& nameLabel) {
        // Filled by the first pass, with "Mine", and compared index by index in the second pass,
        // with the long name.
        std::vector<QRect> before;
        for (const std::string& name : {std::string("Mine"), longName()}) {
            SCOPED_TRACE(name.size());
            choose(name);
            // A new screen in each pass, so its layout is made from the current name.
            auto screen = make();
            // Lets the widget be shown and laid out without a window appearing.
            screen->setAttribute(Qt::WA_DontShowOnScreen);
            screen->resize(size);
            screen->show();
            screentest::ScreenWorld::drain();
            EXPECT_EQ(screen->size(), size) << "the screen keeps its size";
            for (std::size_t i = 0; i < names.size(); ++i) {
                const QWidget* widget = find(*screen, names[i]);
                ASSERT_TRUE(widget);
                EXPECT_TRUE(widget->isVisible()) << names[i].toStdString();
                const QRect place = placeIn(*screen, *widget);
                EXPECT_TRUE(screen->rect().contains(place)) << names[i].toStdString();
                // Only the first pass finds this vector short; each widget's place becomes the
                // reference for the second pass.
                if (before.size() < names.size()) {
                    before.push_back(place);
                } else {
                    EXPECT_EQ(place, before[i]) << names[i].toStdString() << " moved or changed its size";
                }
            }
            // An empty label name, as in the editor test, skips the check of the cut name.
            if (nameLabel.isEmpty()) continue;
            // An empty row name searches the whole screen, as the sidebar test does.
            const QWidget* row = nameRow.isEmpty() ? screen.get() : find(*screen, nameRow);
            ASSERT_TRUE(row);
            const auto* label = find<ElidedLabel>(*row, nameLabel);
            ASSERT_TRUE(label);
            // Only the long name has 240 characters; "Mine" must show whole, with no ellipsis.
            if (name.size() == 240) {
                EXPECT_TRUE(label->shownText().endsWith(ellipsis)) << label->shownText().toStdString();
                EXPECT_EQ(label->toolTip().toStdString(), name);
                EXPECT_LE(placeIn(*screen, *label).right(), screen->width());
            } else {
                EXPECT_EQ(label->shownText().toStdString(), name);
            }
        }
    }

    screentest::ScreenWorld world;
    screentest::AnsweringPanel panel;
};

TEST_F(LongNames, TheProfilesListKeepsTheChosenRowsCheckMark) {
    expectSamePlaces(
        [&] {
            auto view = std::make_unique<ProfilesView>(*world.model, &panel);
            return view;
        },
        {1000, 700}, {"profiles.list", "profiles.editorPane", "profiles.newFromSelected"}, "profiles.row.mine",
        "profiles.row.name");
    // The check mark of the chosen row, inside its row.
    ProfilesView view(*world.model, &panel);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(1000, 700);
    view.show();
    screentest::ScreenWorld::drain();
    const QWidget* row = find(view, "profiles.row.mine");
    // Searched inside the chosen row, so a check mark from another row cannot match.
    const QWidget* check = row->findChild<QWidget*>("profiles.row.check");
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isVisible());
    // Measured in the row's own coordinates, so the mark must lie within the row's bounds.
    EXPECT_TRUE(row->rect().contains(placeIn(*row, *check)));
    const QWidget* list = find(view, "profiles.list");
    // The row must not grow past the list's right edge.
    EXPECT_LE(placeIn(*list, *row).right(), list->width());
}

TEST_F(LongNames, TheEditorsHeaderKeepsItsPillAndButton) {
    expectSamePlaces(
        [&] {
            auto editor = std::make_unique<ProfileEditor>(*world.model, world.model->profile("mine"));
            return editor;
        },
        {700, 700}, {"editor.selected", "editor.mode"}, {}, {});
    ProfileEditor editor(*world.model, world.model->profile("mine"));
    auto* field = find<QLineEdit>(editor, "editor.nameField");
    ASSERT_TRUE(field);
    // Position 0 shows the start of the name rather than its end.
    EXPECT_EQ(field->cursorPosition(), 0) << "the name shows from its start";
    EXPECT_EQ(field->toolTip().toStdString(), longName());
}

TEST_F(LongNames, ThePanelsProfileRowsKeepTheirCheckMarks) {
    expectSamePlaces([&] { return std::make_unique<MenuBarView>(*world.model, MenuBarView::Actions{}); },
                     {MenuBarView::panelWidth, 760}, {"menu.profileRow.mine", "menu.profileRow.check"},
                     "menu.profileRow.mine", "menu.profileRow.name");
}

TEST_F(LongNames, TheSidebarsCardCutsTheName) {
    // No widgets to compare places for; only the cut of the card's profile name is checked.
    expectSamePlaces([&] { return std::make_unique<Sidebar>(*world.model, AppSection::overview); },
                     {Sidebar::columnWidth, 600}, {}, {}, "sidebar.profileName");
}

TEST_F(LongNames, AChipIsNoWiderThanItsWidestName) {
    const Profile profile{"mine", longName(), ProfileMode::fixed(40), false};
    ProfileChip chip(profile, true, {});
    ProfileChip short_({"mine", "Mine", ProfileMode::fixed(40), false}, true, {});
    // With the long name, the chip may be at most ProfileChip::widestName wider than a chip with a
    // four-letter name.
    EXPECT_LE(chip.sizeHint().width(), short_.sizeHint().width() + static_cast<int>(ProfileChip::widestName));
    // startsWith, so the tooltip may add text after the full name.
    EXPECT_TRUE(chip.toolTip().startsWith(QString::fromStdString(longName())));
}

}  // namespace
}  // namespace morvane
