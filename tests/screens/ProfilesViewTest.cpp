/*
 * Tests ProfilesView, the list of profiles beside an editor, against a real model and an
 * AnsweringPanel. The panel stands in for the file dialogs: it returns queued answers and records
 * every save and open request. The fixture's addCustom replaces all custom profiles and drains the
 * event loop, since the view follows the model a turn later. Tests cover fonts, selection,
 * copying, export and import on real files, one list rebuild for a large import, export errors and
 * deletion.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <fstream>

#include "MorvaneFanControl/screens/common/Page.h"
#include "MorvaneFanControl/screens/dialogs/FilePanel.h"
#include "MorvaneFanControl/screens/profiles/ProfileEditor.h"
#include "MorvaneFanControl/screens/profiles/ProfilesView.h"
#include "MorvaneFanControl/screens/windows/MainWindow.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/SegmentedChoice.h"
#include "Quellis/profiles/BuiltInProfiles.h"
#include "tests/screens/AnsweringPanel.h"
#include "tests/screens/ScreenWorld.h"

namespace morvane {
namespace {

using screentest::AnsweringPanel;
using screentest::find;
using screentest::shown;
using screentest::text;

// Turns a path into the string form the panel returns as its answer.
QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// A custom profile named "Mine " plus its id, with a fixed share.
Profile custom(const std::string& id, double percent) {
    return Profile{id, "Mine " + id, ProfileMode::fixed(percent), false};
}

class ProfilesViewTest : public ::testing::Test {
protected:
    // Replaces the whole custom list rather than appending, so {} removes every custom profile.
    void addCustom(std::vector<Profile> profiles) {
        Settings settings = world.model->settings();
        settings.customProfiles = std::move(profiles);
        world.model->setSettings(settings);
        // The view follows the model on the next turn of the event loop.
        world.drain();
    }
    // Actions are found by object name; a missing one gives null.
    QAction* action(ProfilesView& view, const char* name) { return view.findChild<QAction*>(name); }

    screentest::ScreenWorld world;
    AnsweringPanel panel;
};

// The platform controls of the page, the list's "new from selected" button
// and the editor's sensor picker, take the interface font whatever font the
// desktop gives.
TEST_F(ProfilesViewTest, ItsPlatformControlsTakeTheInterfaceFont) {
    // The desktop font is saved and replaced with one unlike the interface font, so a control that
    // merely inherits would fail; it is put back at the end.
    const QFont desktop = QApplication::font();
    QApplication::setFont(QFont("DejaVu Sans", 10));
    const QFont interface = kit::systemFont(13);
    for (const char* language : {"en", "ko", "ru", "ja", "es"}) {
        SCOPED_TRACE(language);
        L10n::set(std::string(language));
        ProfilesView view(*world.model, &panel);
        view.resize(1000, 700);
        view.show();
        world.drain();
        auto* button = find<QPushButton>(view, "profiles.newFromSelected");
        ASSERT_TRUE(button);
        // Clicking a built-in row makes the editor show it, and the sensor picker is then looked
        // for inside the view.
        find<QAbstractButton>(view, "profiles.row.balanced")->click();
        auto* picker = find<QComboBox>(view, "editor.sensor");
        ASSERT_TRUE(picker);
        for (const QWidget* control : std::initializer_list<const QWidget*>{button, picker}) {
            // Family and pixel size are both compared, since either could come from the desktop
            // font.
            EXPECT_EQ(control->font().family().toStdString(), interface.family().toStdString())
                << control->objectName().toStdString();
            EXPECT_EQ(control->font().pixelSize(), interface.pixelSize()) << control->objectName().toStdString();
        }
    }
    QApplication::setFont(desktop);
    L10n::set(std::nullopt);
}

TEST_F(ProfilesViewTest, ShowsTheChosenProfileAndMarksIt) {
    ProfilesView view(*world.model, &panel);
    // With default settings, "system" is both chosen and shown, and only its row carries the
    // check.
    EXPECT_EQ(view.selected().id, "system");
    ASSERT_TRUE(view.editor());
    EXPECT_EQ(view.editor()->profile().id, "system");
    EXPECT_TRUE(shown(*find(view, "profiles.row.system"), "profiles.row.check"));
    EXPECT_FALSE(shown(*find(view, "profiles.row.cool"), "profiles.row.check"));

    // Clicking a row changes only the profile shown, not the chosen id.
    find<QAbstractButton>(view, "profiles.row.cool")->click();
    EXPECT_EQ(view.editor()->profile().id, "cool");
    // The check mark stays with the user's choice.
    EXPECT_TRUE(shown(*find(view, "profiles.row.system"), "profiles.row.check"));
    EXPECT_EQ(world.model->settings().chosenProfileID, "system");
}

TEST_F(ProfilesViewTest, NewFromSelectedAddsACopyAtTheEndAndShowsIt) {
    ProfilesView view(*world.model, &panel);
    // The max built-in has a fixed 100 %; its copy is appended, shown in the editor and given its
    // own row.
    find<QAbstractButton>(view, "profiles.row.max")->click();
    find<QAbstractButton>(view, "profiles.newFromSelected")->click();
    ASSERT_EQ(world.model->settings().customProfiles.size(), 1u);
    const Profile copy = world.model->settings().customProfiles.back();
    EXPECT_EQ(copy.mode, ProfileMode::fixed(100));
    EXPECT_EQ(view.editor()->profile().id, copy.id);
    EXPECT_TRUE(find(view, QString::fromStdString("profiles.row." + copy.id)));
}

TEST_F(ProfilesViewTest, ExportAndImportThroughThePanelsOnRealFiles) {
    ProfilesView view(*world.model, &panel);
    // Export needs at least one custom profile; import is enabled even with none.
    EXPECT_FALSE(action(view, "profiles.export")->isEnabled());
    EXPECT_TRUE(action(view, "profiles.import")->isEnabled());

    addCustom({custom("a", 10), custom("b", 20), custom("c", 30)});
    EXPECT_TRUE(action(view, "profiles.export")->isEnabled());
    const auto file = world.path("export.json");
    panel.answers = {q(file)};
    action(view, "profiles.export")->trigger();
    ASSERT_EQ(panel.saves.size(), 1u);
    EXPECT_EQ(panel.saves[0].suggestedName, "Morvane Fan Control Profiles.json");
    EXPECT_EQ(panel.saves[0].nameFilters, jsonFilters());
    EXPECT_EQ(panel.saves[0].title, "Export Profiles");
    // The panel's request carries the suggested name, JSON filters and title, and the message
    // counts the three profiles written.
    EXPECT_EQ(view.message(), "Profiles exported: 3");
    EXPECT_TRUE(std::filesystem::exists(file));

    // A cancelled panel keeps the last message.
    action(view, "profiles.export")->trigger();
    EXPECT_EQ(view.message(), "Profiles exported: 3");

    // Importing a, b and c again gives 6, so imported profiles are added beside the existing ones,
    // not merged by id; the editor keeps its profile.
    const std::string shownBefore = view.editor()->profile().id;
    panel.answers = {q(file)};
    action(view, "profiles.import")->trigger();
    EXPECT_EQ(view.message(), "Profiles imported: 3");
    EXPECT_EQ(world.model->settings().customProfiles.size(), 6u);
    EXPECT_EQ(view.editor()->profile().id, shownBefore);
    EXPECT_EQ(text(view, "profiles.message"), "Profiles imported: 3");

    const auto other = world.path("other.json");
    // Valid JSON that is not an export is refused with a message, and the count stays at 6.
    std::ofstream(other) << R"({"settings": true})";
    panel.answers = {q(other)};
    action(view, "profiles.import")->trigger();
    EXPECT_EQ(view.message(), "This file is not a profile export.");
    EXPECT_EQ(world.model->settings().customProfiles.size(), 6u);
    EXPECT_EQ(panel.opens.back().title, "Import Profiles");

    // It says what the import did, and goes with the next unrelated action.
    find<QAbstractButton>(view, "profiles.row.balanced")->click();
    EXPECT_FALSE(view.message());
    EXPECT_FALSE(shown(view, "profiles.message"));
    panel.answers = {q(other)};
    action(view, "profiles.import")->trigger();
    ASSERT_TRUE(view.message());
    find<QAbstractButton>(view, "profiles.newFromSelected")->click();
    EXPECT_FALSE(view.message());
}

// Each imported profile is its own change of the settings; the list is built
// once for all of them, when the event loop turns, and shows every one.
TEST_F(ProfilesViewTest, ImportingThousandsOfProfilesBuildsTheListOnce) {
    // Shares run i % 101, so every value from 0 to 100 appears.
    constexpr int count = 2000;
    std::vector<Profile> many;
    for (int i = 0; i < count; ++i) many.push_back(custom("m" + std::to_string(i), i % 101));
    addCustom(many);
    const auto file = world.path("many.json");
    // No value back means the export succeeded; the list is then emptied so the import adds all
    // 2000.
    ASSERT_EQ(world.model->exportProfiles(file), std::nullopt);
    addCustom({});

    ProfilesView view(*world.model, &panel);
    // rowBuilds counts list rebuilds; the baseline covers the build done at construction.
    const int before = view.rowBuilds();
    panel.answers = {q(file)};
    action(view, "profiles.import")->trigger();
    // One turn of the loop lets the deferred rebuild run, and it must happen only once for the
    // whole import.
    QApplication::processEvents();
    EXPECT_EQ(view.rowBuilds() - before, 1);
    EXPECT_EQ(view.message(), "Profiles imported: " + std::to_string(count));

    const auto& imported = world.model->settings().customProfiles;
    ASSERT_EQ(imported.size(), std::size_t(count));
    std::vector<std::string> rows;
    // Row buttons are picked out by the "profiles.row." name prefix, leaving other buttons aside.
    for (const QAbstractButton* row : view.findChildren<QAbstractButton*>())
        if (row->objectName().startsWith("profiles.row.")) rows.push_back(row->objectName().toStdString());
    EXPECT_EQ(rows.size(), BuiltInProfiles::all().size() + count);
    // The first, middle and last imported profiles each have a row with the right name.
    for (const std::size_t at : {std::size_t(0), std::size_t(count / 2), std::size_t(count - 1)}) {
        const QWidget* row = find(view, QString::fromStdString("profiles.row." + imported[at].id));
        ASSERT_TRUE(row) << at;
        EXPECT_EQ(text(*row, "profiles.row.name"), "Mine m" + std::to_string(at));
    }

    // The rows scroll in the pane; the window keeps its height.
    EXPECT_LE(view.minimumSizeHint().height(), MainWindow::minimumHeight);
    view.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
    view.show();
    QApplication::processEvents();
    // A scroll maximum above 0 means the content is taller than the pane, while the button below
    // the list stays visible.
    EXPECT_GT(view.rowsPage()->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(find(view, "profiles.newFromSelected")->isVisible());
}

TEST_F(ProfilesViewTest, ExportToAFolderThatCannotBeWrittenSaysWhy) {
    addCustom({custom("a", 10)});
    ProfilesView view(*world.model, &panel);
    // A file stands where the folder should be.
    std::ofstream(world.path("not-a-folder")) << "x";
    panel.answers = {q(world.path("not-a-folder") / "export.json")};
    action(view, "profiles.export")->trigger();
    ASSERT_TRUE(view.message());
    // rfind(prefix, 0) == 0 checks that the message starts with the prefix, whatever error text
    // follows it.
    EXPECT_EQ(view.message()->rfind("Could not export the profiles: ", 0), 0u) << *view.message();
}

TEST_F(ProfilesViewTest, DeletingTheShownProfileShowsTheSystemProfile) {
    addCustom({custom("a", 10)});
    ProfilesView view(*world.model, &panel);
    // Deleting the shown profile removes it and its row, and the editor falls back to "system"
    // after the event loop drains.
    view.select("a");
    find<MorvaneButton>(view, "editor.delete")->click();
    screentest::ScreenWorld::drain();
    EXPECT_TRUE(world.model->settings().customProfiles.empty());
    EXPECT_EQ(view.editor()->profile().id, "system");
    EXPECT_FALSE(view.findChild<QWidget*>("profiles.row.a"));
}

}  // namespace
}  // namespace morvane
