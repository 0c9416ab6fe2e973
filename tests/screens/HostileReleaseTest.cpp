// A release from a hostile service on the settings card and the banner:
// markup shows as the text it is, direction overrides are gone, thousands of
// notes and a note of 200 000 characters show bounded and are laid out once.
// The last test also leaves its pictures in the folder MORVANE_PICTURES names
// (the temporary folder by default), for a person to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/core/update/ReleaseNotes.h"
#include "MorvaneFanControl/screens/common/LineLimitedLabel.h"
#include "MorvaneFanControl/screens/settings/SettingsView.h"
#include "MorvaneFanControl/screens/update/UpdateBanner.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/Pill.h"
#include "MorvaneFanControl/ui/kit/SectionTitle.h"
#include "MorvaneFanControl/ui/kit/ThemedStyle.h"
#include "tests/core/MainLoop.h"
#include "tests/e2e/support/LocalWebService.h"
#include "tests/screens/ScreenWorld.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using screentest::find;

// Markup with a styled heading and a local image, which must show as literal text everywhere.
const std::string markup = R"(<h1 style="color:red">Big</h1><img src="/usr/share/icons/hicolor/48x48/apps/x.png">)";

// A checked updater that offers a release with these notes.
class HostileRelease {
public:
    HostileRelease(screentest::ScreenWorld& world, std::vector<std::string> notes,
                   std::string version = "<b>9.9</b>\u202Egnp.exe") {
        Updater::Options options;
        options.endpoint = QUrl(QString::fromStdString(service.base() + std::string(Updater::path)));
        options.userDefaults = world.path("update-defaults.json");
        // A running build of 100 against the manifest's 101 makes the offered release newer, so
        // the check ends in the available phase.
        options.runningBuild = 100;
        options.privateFolder = world.path("private");
        fs::create_directories(options.privateFolder);
        // The private folder is left with owner-only permissions (0700).
        fs::permissions(options.privateFolder, fs::perms::owner_all);
        updater = std::make_unique<Updater>(options);
        updater->setAutoInstall(false);
        manifest = {{"version", version},
                    {"build", 101},
                    {"sha", "abc"},
                    {"url", service.base() + "/archive.zip"},
                    {"sha256", std::string(64, '0')},
                    {"notes", notes}};
        check();
    }

    void check() {
        // Each check scripts a fresh 200 answer with the manifest and then waits until the updater
        // reports the release as available, so check can run again for a refresh.
        service.script(std::string(Updater::path), {{200, manifest.dump()}});
        updater->check(true);
        EXPECT_TRUE(spinUntil([&] { return updater->phase() == UpdatePhase::available; }));
    }

    LocalWebService service;
    Json manifest;
    std::unique_ptr<Updater> updater;
};

std::vector<std::string> hostileNotes() {
    // Three hostile notes (markup, a 200 000-character note, an embedded direction override)
    // followed by 2000 ordinary notes.
    std::vector<std::string> notes = {markup, std::string(200'000, 'w'), "Fixed \u202Eevil\u202C order"};
    for (int i = 0; i < 2000; ++i) notes.push_back("Note " + std::to_string(i));
    return notes;
}

QList<QLabel*> notes(const QWidget& page) { return page.findChildren<QLabel*>("settings.note"); }

TEST(HostileRelease, TheSettingsCardShowsPlainBoundedNotesLaidOutOnce) {
    screentest::ScreenWorld world;
    HostileRelease release(world, hostileNotes());
    SettingsView page(*world.model, *world.helper, *release.updater, [](const QUrl&) {});
    page.resize(900, 1400);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    world.drain();

    auto* title = find<QLabel>(page, "settings.newVersion");
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_TRUE(title->text().contains(u"<b>9.9</b>gnp.exe")) << title->text().toStdString();

    const auto shown = notes(page);
    // The card shows cardCount notes plus one more label, "• …", standing for the notes it leaves
    // out.
    ASSERT_EQ(shown.size(), ReleaseNotes::cardCount + 1);
    for (const QLabel* note : shown) EXPECT_EQ(note->textFormat(), Qt::PlainText);
    EXPECT_EQ(shown[0]->text().toStdString(), "• " + markup);
    // The long note is a two-character "• " prefix, noteLength characters, and one ellipsis
    // character.
    EXPECT_EQ(shown[1]->text().size(), 2 + static_cast<qsizetype>(ReleaseNotes::noteLength) + 1);
    // The U+202E and U+202C direction characters are removed and the words around them are kept.
    EXPECT_EQ(shown[2]->text().toStdString(), "• Fixed evil order");
    EXPECT_EQ(shown.back()->text().toStdString(), "• …");

    // Refreshes with the same release keep the laid-out notes.
    release.check();
    world.drain();
    // Equal label pointers show that the refresh did not rebuild the notes.
    EXPECT_EQ(notes(page), shown);
}

TEST(HostileRelease, TheBannerShowsTheFirstNotePlainAndBounded) {
    Theme::registerFonts();
    screentest::ScreenWorld world;
    // The only note is 200 000 characters followed by markup, so cutting it to noteLength leaves
    // only the repeated letter.
    HostileRelease release(world, {std::string(200'000, 'w') + markup});
    UpdateBanner banner(*release.updater, false);
    banner.setFixedWidth(620);
    banner.setAttribute(Qt::WA_DontShowOnScreen);
    banner.show();
    QApplication::processEvents();
    auto* note = banner.findChild<LineLimitedLabel*>("update.note");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->textFormat(), Qt::PlainText);
    // The banner adds no bullet, so its note is noteLength characters plus the ellipsis.
    EXPECT_EQ(note->text().size(), static_cast<qsizetype>(ReleaseNotes::noteLength) + 1);
    for (const QLabel* label : banner.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(PlainTexts, KitWidgetsAndTooltipsShowOutsideTextAsItIs) {
    const QString hostile = QString::fromUtf8("<b>Quiet</b>\u202Etxt.exe");
    // The expected text is the hostile one with only the direction override removed.
    const QString plain = QString::fromUtf8("<b>Quiet</b>txt.exe");
    Label label(hostile, kit::systemFont(12), Theme::hex(Palette::Field::text));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), plain);
    EXPECT_EQ(Pill(hostile, std::nullopt, Theme::hex(Palette::Field::text)).text(), plain);
    SectionTitle title(hostile, hostile);
    EXPECT_EQ(title.text(), plain);

    // A tooltip that reads as markup is shown as its text.
    label.setToolTip(hostile);
    label.setAttribute(Qt::WA_DontShowOnScreen);
    label.show();
    // A synthetic tooltip event at point (1,1) makes Qt show the label's tooltip at once.
    QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), label.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&label, &help);
    QLabel* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // QTipLabel is Qt's internal tooltip widget, found by class name among the top-level
        // widgets.
        if (widget->inherits("QTipLabel")) tip = static_cast<QLabel*>(widget);
    }
    ASSERT_TRUE(tip);
    // The tags appear as escaped entities, so the tooltip shows them as text, and the override is
    // gone.
    EXPECT_TRUE(tip->text().contains(u"&lt;b&gt;Quiet&lt;/b&gt;txt.exe")) << tip->text().toStdString();
    QToolTip::hideText();
}

QString pictureFolder() { return qEnvironmentVariable("MORVANE_PICTURES", QDir::tempPath()); }

// Resizing and then draining lets the layout settle before the grab is saved as a PNG.
void save(QWidget& view, QSize size, const QString& name) {
    view.resize(size);
    screentest::ScreenWorld::drain();
    EXPECT_TRUE(view.grab().save(pictureFolder() + "/" + name + ".png")) << name.toStdString();
}

// In the longest and in a CJK language, light and dark, the hostile notes
// keep the page, its updates card and both banners within the width they have.
TEST(HostileReleasePictures, TheUpdatesCardAndTheBannerKeepTheirWidth) {
    Theme::registerFonts();
    kit::useInterfaceFont();
    kit::useThemedStyle();
    for (const std::string code : {"ru", "ja"}) {
        for (auto appearance : {Appearance::light, Appearance::dark}) {
            // Each language and appearance gets a fresh world, so no state carries between the
            // runs.
            screentest::ScreenWorld world(true);
            L10n::set(code);
            HostileRelease release(world, hostileNotes());
            const QString suffix =
                QString("-%1-%2").arg(QString::fromStdString(code), appearance == Appearance::dark ? "dark" : "light");
            SettingsView page(*world.model, *world.helper, *release.updater, [](const QUrl&) {});
            kit::setAppearance(&page, appearance);
            page.setPalette(WindowAppearance::palette(appearance));
            page.setAttribute(Qt::WA_DontShowOnScreen);
            page.show();
            save(page, {900, 2400}, "hostile-settings" + suffix);
            QWidget* card = find(page, "settings.updatesCard");
            // The card's right edge must not pass the page's width.
            EXPECT_LE(card->geometry().right(), page.width()) << code;
            EXPECT_TRUE(card->grab().save(pictureFolder() + "/hostile-card" + suffix + ".png"));

            QWidget column;
            auto* layout = new QVBoxLayout(&column);
            auto* full = new UpdateBanner(*release.updater, false);
            // The second argument builds the compact banner beside the full one, both driven by
            // the same updater.
            auto* compact = new UpdateBanner(*release.updater, true);
            layout->addWidget(full);
            layout->addWidget(compact);
            layout->addStretch();
            kit::setAppearance(&column, appearance);
            column.setPalette(WindowAppearance::palette(appearance));
            column.setAttribute(Qt::WA_DontShowOnScreen);
            column.show();
            save(column, {620, 260}, "hostile-banner" + suffix);
            EXPECT_LE(full->width(), column.width()) << code;
            EXPECT_LE(compact->width(), column.width()) << code;
        }
    }
    // The language is reset so later tests do not run in the last language set.
    L10n::set(std::nullopt);
}

}  // namespace
}  // namespace morvane
