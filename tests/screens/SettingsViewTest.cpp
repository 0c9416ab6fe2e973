/*
 * Drives the real SettingsView, built over a ScreenWorld's model, helper and updater, and finds
 * its widgets by object name as the helper, the updater, the login item, the language and the
 * theme change. The fixture builds the page with the world's updater or a test's own, and records
 * each URL the page asks to open. Helper changes arrive through the world's fake connections: a
 * new status answer, a heartbeat, then a drain. Update tests point a real Updater at a
 * LocalWebService whose scripted answers can be held back, which keeps the updater in one phase
 * for as long as a test needs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <fstream>

#include "MorvaneFanControl/core/services/LoginItem.h"
#include "MorvaneFanControl/screens/common/Picker.h"
#include "MorvaneFanControl/screens/settings/HelperCard.h"
#include "MorvaneFanControl/screens/settings/SettingsView.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/Pill.h"
#include "MorvaneFanControl/ui/kit/SectionTitle.h"
#include "MorvaneFanControl/ui/kit/SwitchRow.h"
#include "MorvaneFanControl/ui/kit/ThemeSwatch.h"
#include "tests/core/MainLoop.h"
#include "tests/e2e/support/LocalWebService.h"
#include "tests/screens/ScreenWorld.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using screentest::find;
using screentest::shown;
using screentest::text;

class SettingsViewTest : public ::testing::Test {
protected:
    // Builds a fresh page. The URL opener only records, so no test opens anything, and with no
    // updater given the world's one is used.
    std::unique_ptr<SettingsView> view(Updater* updater = nullptr) {
        return std::make_unique<SettingsView>(*world.model, *world.helper, updater ? *updater : *world.updater,
                                              [this](const QUrl& url) { opened.push_back(url); });
    }
    // The helper pills as (text, symbol).
    static std::vector<std::pair<std::string, std::string>> pills(const SettingsView& view) {
        std::vector<std::pair<std::string, std::string>> result;
        // Pills are read in child order, which the tests treat as the order shown. A pill without
        // a symbol counts as an empty string.
        for (const Pill* pill : find(view, "settings.helperPills")->findChildren<Pill*>())
            result.emplace_back(pill->text().toStdString(), pill->symbol().value_or(""));
        return result;
    }
    // Replaces the status answer on the newest connection, then forces a heartbeat so the helper
    // asks again. Draining lets the answer reach the page before the caller checks it.
    void status(const HelperStatus& status) {
        world.connections.back()->answers[std::string(FanHelperProtocol::statusSelector)] =
            HelperCoding::encodeStatus(status);
        world.helper->heartbeat();
        world.drain();
    }

    screentest::ScreenWorld world;
    std::vector<QUrl> opened;
};

HelperStatus helperStatus(std::string clientCheck, std::int64_t reverts, std::optional<Date> fuseUntil) {
    // The version is always "2", so the version pill text stays the same across tests.
    HelperStatus status;
    status.version = "2";
    status.clientCheck = std::move(clientCheck);
    status.reverts = reverts;
    status.fuseUntil = fuseUntil;
    return status;
}

TEST_F(SettingsViewTest, HelperButtonsAndPillsFollowTheHelper) {
    // With the helper missing, the install button is primary and neither uninstall nor pills are
    // shown.
    world.helperMissing();
    auto page = view();
    auto* install = find<MorvaneButton>(*page, "settings.install");
    ASSERT_TRUE(install);
    EXPECT_EQ(install->text().toStdString(), L10n::text("helper.install"));
    EXPECT_TRUE(install->primary());
    EXPECT_FALSE(shown(*page, "settings.uninstall"));
    EXPECT_FALSE(shown(*page, "settings.helperPills"));
    EXPECT_EQ(find<SectionTitle>(*page, "settings.helperTitle")->detail(),
              QString::fromStdString(world.helper->state().title()));

    // Real clock time is used because the fuse is compared with the present. A fuse that ended a
    // minute ago gives no fuse pill.
    const Date now = std::chrono::system_clock::now();
    world.helperReady(helperStatus("identifier", 0, now - std::chrono::minutes(1)));
    // The install pointer found at the start is reused, so the test relies on the page updating
    // this button in place as the helper changes.
    EXPECT_EQ(install->text().toStdString(), L10n::text("settings.reinstall"));
    EXPECT_FALSE(install->primary());
    EXPECT_TRUE(shown(*page, "settings.uninstall"));
    EXPECT_EQ(pills(*page), (std::vector<std::pair<std::string, std::string>>{
                                {L10n::text("settings.helperVersion", {{"version", "2"}}), "shippingbox"},
                                {L10n::text("settings.devBuild"), "checkmark.seal"}}));

    // A certificate check, three reverts and a fuse ending five minutes ahead give all four pills
    // in this order.
    status(helperStatus("certificate", 3, now + std::chrono::minutes(5)));
    EXPECT_EQ(pills(*page), (std::vector<std::pair<std::string, std::string>>{
                                {L10n::text("settings.helperVersion", {{"version", "2"}}), "shippingbox"},
                                {L10n::text("settings.signatureChecked"), "checkmark.seal"},
                                {L10n::text("settings.reverts", {{"n", 3}}), "arrow.uturn.backward"},
                                {L10n::text("settings.fuse"), "flame"}}));

    // While the installer runs both buttons are off.
    world.installerRunning();
    EXPECT_FALSE(install->isEnabled());
    EXPECT_FALSE(find(*page, "settings.uninstall")->isEnabled());
    world.releaseInstaller();
    // The installer ends asynchronously, so the test waits for it before expecting the button
    // back.
    EXPECT_TRUE(spinUntil([&] { return !world.helper->installing(); }));
    EXPECT_TRUE(install->isEnabled());
}

// Removing the helper while its installer runs would take the fans from the
// helper and start a second script beside the first: nothing happens instead.
TEST_F(SettingsViewTest, UninstallWhileTheInstallerRunsDoesNothing) {
    world.helperReady();
    auto page = view();
    world.installerRunning();
    ASSERT_TRUE(world.helper->installing());
    // A change in the number of connections is what the assertion below reads as the fans having
    // been released.
    const std::size_t connections = world.connections.size();

    // Its button is off by now; the card's entry is what the button calls.
    auto* card = find<HelperCard>(*page, "settings.helperCard");
    ASSERT_TRUE(card);
    // Calls the card's entry directly, because a click on the disabled button would do nothing.
    card->uninstall();
    world.drain();
    EXPECT_EQ(world.connections.size(), connections) << "the fans were released while the installer ran";
    EXPECT_TRUE(world.helper->installing());

    // Lets the installer finish so the world is not torn down with it still running.
    world.releaseInstaller();
    EXPECT_TRUE(spinUntil([&] { return !world.helper->installing(); }));
}

TEST_F(SettingsViewTest, UpdateStatesAsTheUpdaterReportsThem) {
    LocalWebService service;
    const std::string path(Updater::path);
    Updater::Options options;
    options.endpoint = QUrl(QString::fromStdString(service.base() + path));
    // The updater's files live under the world's folder. The private folder exists with owner-only
    // permissions before the Updater is made.
    options.userDefaults = world.path("update-defaults.json");
    // With a running build of 100, manifests with builds 101 and 102 count as newer.
    options.runningBuild = 100;
    options.privateFolder = world.path("private");
    fs::create_directories(options.privateFolder);
    fs::permissions(options.privateFolder, fs::perms::owner_all);
    Updater updater(options);
    auto page = view(&updater);
    // Clicks the check button, which must be shown at that moment, and waits until the phase
    // leaves checking.
    auto check = [&] {
        find<QAbstractButton>(*page, "settings.checkNow")->click();
        EXPECT_TRUE(spinUntil([&] { return updater.phase() != UpdatePhase::checking; }));
    };

    // Idle: no line, the check button.
    EXPECT_FALSE(shown(*page, "settings.updateLine"));
    EXPECT_FALSE(shown(*page, "settings.available"));
    EXPECT_TRUE(shown(*page, "settings.checkNow"));

    // Checking while the answer is held back.
    service.script(path, {{200, "{}", true}});
    // The held-back answer keeps the updater checking, so the line reads the checking text while
    // the button stays visible.
    find<QAbstractButton>(*page, "settings.checkNow")->click();
    EXPECT_EQ(text(*page, "settings.updateLine"), L10n::text("settings.checking"));
    EXPECT_TRUE(shown(*page, "settings.checkNow"));
    // Ends the pending check before the next answer is scripted.
    service.release(path);
    EXPECT_TRUE(spinUntil([&] { return updater.phase() != UpdatePhase::checking; }));

    // A 404 is shown as up to date, not as a failure.
    service.script(path, {{404, "", false}});
    check();
    EXPECT_EQ(text(*page, "settings.updateLine"), L10n::text("settings.upToDate"));

    // A failed check shows its own message.
    service.script(path, {{500, "", false}});
    check();
    // A 500 puts the server's status code into the message.
    EXPECT_EQ(text(*page, "settings.updateLine"), L10n::text("update.noServer", {{"status", 500}}));

    // A newer release: title, notes, the install button, no check button.
    const Json manifest = {{"version", "2.1"},
                           {"build", 101},
                           {"sha", "abc"},
                           {"url", service.base() + "/archive.zip"},
                           {"sha256", std::string(64, '0')},
                           {"notes", {"Quieter", "Faster"}}};
    // Build 101 is above the running 100, so this release is offered.
    service.script(path, {{200, manifest.dump(), false}});
    check();
    EXPECT_FALSE(shown(*page, "settings.updateLine"));
    EXPECT_TRUE(shown(*page, "settings.available"));
    EXPECT_EQ(text(*page, "settings.newVersion"),
              L10n::text("settings.newVersion", {{"version", "2.1"}, {"build", 101}}));
    std::vector<std::string> notes;
    // Each note becomes its own label, in manifest order, prefixed with a bullet.
    for (const QLabel* note : page->findChildren<QLabel*>("settings.note")) notes.push_back(note->text().toStdString());
    EXPECT_EQ(notes, (std::vector<std::string>{"• Quieter", "• Faster"}));
    EXPECT_FALSE(shown(*page, "settings.checkNow"));

    // Without notes only the title and the button.
    Json plain = manifest;
    plain.erase("notes");
    // Build 102 is still newer than 100, so a release without notes is still offered.
    plain["build"] = 102;
    // The check button is gone while a release is offered; the updater checks by itself.
    service.script(path, {{200, plain.dump(), false}});
    // The check button is hidden now, so the updater is asked directly.
    updater.check(true);
    EXPECT_TRUE(spinUntil([&] { return updater.phase() != UpdatePhase::checking; }));
    EXPECT_TRUE(page->findChildren<QLabel*>("settings.note").empty());
    EXPECT_TRUE(shown(*page, "settings.installRestart"));

    // Installing starts the download.
    service.script("/archive.zip", {{200, "", true}});
    // The archive answer is held back, so the phase stays at downloading long enough to read the
    // line.
    find<QAbstractButton>(*page, "settings.installRestart")->click();
    EXPECT_TRUE(spinUntil([&] { return updater.phase() == UpdatePhase::downloading; }));
    EXPECT_EQ(text(*page, "settings.updateLine"), L10n::text("settings.downloading"));
    EXPECT_TRUE(shown(*page, "settings.checkNow"));
}

TEST_F(SettingsViewTest, LoginSwitchShowsTheSystemsAnswer) {
    // Uses the real entry file LoginItem reports, and clears its folder so the page starts with no
    // login item.
    const fs::path entry = LoginItem::entryFile();
    fs::remove_all(entry.parent_path());
    fs::create_directories(entry.parent_path().parent_path());
    {
        // A plain file where the folder belongs makes writing the entry fail. The switch must then
        // fall back to off and show the error the page holds.
        std::ofstream(entry.parent_path()) << "a file where the autostart folder belongs";
        auto page = view();
        auto* control = find<SwitchRow>(*page, "settings.login")->control();
        control->click();
        EXPECT_FALSE(control->isChecked());
        EXPECT_FALSE(page->loginItem());
        ASSERT_TRUE(page->loginError());
        EXPECT_TRUE(shown(*page, "settings.loginError"));
        EXPECT_EQ(text(*page, "settings.loginError"), *page->loginError());
        // Removing the blocking file lets the second click succeed, which clears the error.
        fs::remove(entry.parent_path());

        control->click();
        EXPECT_TRUE(control->isChecked());
        EXPECT_TRUE(fs::exists(entry));
        EXPECT_FALSE(shown(*page, "settings.loginError"));
    }
    // A new page reads the entry that is there.
    auto page = view();
    // A page built afresh reads the entry file on disk, so its switch starts on. Switching it off
    // deletes the file.
    EXPECT_TRUE(find<SwitchRow>(*page, "settings.login")->control()->isChecked());
    find<SwitchRow>(*page, "settings.login")->control()->click();
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(find<SwitchRow>(*page, "settings.login")->control()->isChecked());
}

TEST_F(SettingsViewTest, LanguagePickerStartsWithTheSystemLanguageAndStoresNoneForIt) {
    auto page = view();
    auto* picker = find<Picker>(*page, "settings.language");
    ASSERT_TRUE(picker);
    const std::string system = L10n::names().at(L10n::system());
    EXPECT_EQ(picker->options().front(),
              (Picker::Option{std::nullopt, L10n::text("settings.languageSystem", {{"name", system}})}));
    EXPECT_EQ(picker->options().size(), L10n::languages().size() + 1);

    // Picks Japanese by its code rather than by position, so the test holds for any order of
    // languages().
    for (std::size_t i = 0; i < picker->options().size(); ++i)
        if (picker->options()[i].value == std::optional<std::string>("ja")) picker->choose(static_cast<int>(i));
    // The choice is stored in the settings and applied to L10n at once, and the title is now in
    // Japanese.
    EXPECT_EQ(world.model->settings().language, "ja");
    EXPECT_EQ(L10n::current(), "ja");
    EXPECT_EQ(text(*page, "settings.title"), L10n::text("nav.settings"));

    // The page was made anew; its new picker goes back to the system language.
    picker = find<Picker>(*page, "settings.language");
    // Option 0 is the system entry, so choosing it stores no language and the picker shows no
    // value.
    picker->choose(0);
    EXPECT_EQ(world.model->settings().language, std::nullopt);
    EXPECT_EQ(find<Picker>(*page, "settings.language")->shownValue(), std::nullopt);
}

// The page is made anew in the chosen language, and the picker the user just
// used is where it was on the screen, in a page scrolled to show it.
TEST_F(SettingsViewTest, ChoosingALanguageKeepsThePageAtTheLanguagePicker) {
    auto page = view();
    // A short page, so the language picker is only reached by scrolling.
    page->resize(700, 420);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    world.drain();
    const auto picker = [&] { return find<Picker>(*page, "settings.language"); };
    const auto choose = [&](const std::optional<std::string>& code) {
        for (std::size_t i = 0; i < picker()->options().size(); ++i)
            if (picker()->options()[i].value == code) picker()->choose(static_cast<int>(i));
        // Drains several times so that work posted by the rebuild has run before positions are
        // read.
        for (int i = 0; i < 3; ++i) world.drain();
    };
    // Scrolls so the picker sits 60 points below the top of the viewport. For example, a picker at
    // 500 in the body gives a scroll value of 440.
    page->verticalScrollBar()->setValue(picker()->mapTo(page->body(), QPoint()).y() - 60);
    const int scrolled = page->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0) << "the page scrolls";
    // The picker's place in the viewport is what the user sees. It must stay within a point, while
    // the scroll value may move up to 40 as texts in the new language change the heights above it.
    const int seenAt = picker()->mapTo(page->viewport(), QPoint()).y();
    // The picker has the focus, as after a choice in its list.
    QApplication::setActiveWindow(page.get());
    picker()->setFocus();
    ASSERT_TRUE(picker()->hasFocus());

    // German first, then back to the system language as an empty optional, so both a named code
    // and no code are checked.
    for (const std::optional<std::string>& code : {std::optional<std::string>("de"), std::optional<std::string>()}) {
        choose(code);
        ASSERT_EQ(world.model->settings().language, code);
        EXPECT_NEAR(picker()->mapTo(page->viewport(), QPoint()).y(), seenAt, 1) << code.value_or("system");
        EXPECT_NEAR(page->verticalScrollBar()->value(), scrolled, 40) << code.value_or("system");
        EXPECT_TRUE(picker()->hasFocus()) << code.value_or("system");
    }
}

// Scrolled to its end, the page shows its last card with the page's padding
// under it, not a stretch of empty page.
TEST_F(SettingsViewTest, ThePageEndsAtItsLastCard) {
    // Checked at two widths, each on a fresh page.
    for (const int width : {869, 1200}) {
        auto page = view();
        page->resize(width, 640);
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->show();
        for (int i = 0; i < 3; ++i) world.drain();
        QScrollBar* bar = page->verticalScrollBar();
        bar->setValue(bar->maximum());
        ASSERT_GT(bar->maximum(), 0);
        const QWidget* last = find(*page, "settings.aboutCard");
        // The empty distance between the last card's bottom edge and the viewport's bottom once
        // the page is scrolled fully down.
        const int below = page->viewport()->height() - last->mapTo(page->viewport(), QPoint(0, last->height())).y();
        // At most 22 points plus a 2-point tolerance may stay empty under the last card.
        EXPECT_LE(below, 22 + 2) << "width " << width << ": " << below << " points of empty page after the last card";
    }
}

TEST_F(SettingsViewTest, DarkOnlyThemesReplaceTheAppearanceChoice) {
    // Starts in light appearance, so replacing the appearance choice with the dark-only note is
    // visible.
    Settings settings = world.model->settings();
    settings.appearance = AppAppearance::light;
    world.model->setSettings(settings);
    auto page = view();
    EXPECT_TRUE(shown(*page, "settings.appearance"));
    EXPECT_FALSE(shown(*page, "settings.darkOnly"));

    // Choosing ocean swaps the appearance choice for the dark-only note and moves the selection
    // mark to that swatch.
    find<ThemeSwatch>(*page, "settings.theme.ocean")->click();
    EXPECT_EQ(world.model->settings().theme, AppTheme::ocean);
    EXPECT_FALSE(shown(*page, "settings.appearance"));
    EXPECT_TRUE(shown(*page, "settings.darkOnly"));
    EXPECT_TRUE(find<ThemeSwatch>(*page, "settings.theme.ocean")->selected());
    EXPECT_FALSE(find<ThemeSwatch>(*page, "settings.theme.morvane")->selected());

    // Going back to graphite brings the choice back, and the stored light appearance was kept
    // while ocean was chosen.
    find<ThemeSwatch>(*page, "settings.theme.graphite")->click();
    EXPECT_TRUE(shown(*page, "settings.appearance"));
    EXPECT_EQ(world.model->settings().appearance, AppAppearance::light);
}

}  // namespace
}  // namespace morvane
