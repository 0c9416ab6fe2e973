// Pictures of every section of the main window as a user sees it, in German
// and Japanese, light and dark, for a person to look at:
//   MORVANE_PICTURES=/tmp/shots screens_tests --gtest_also_run_disabled_tests --gtest_filter='*ScreenPictures*'
// Each section is drawn at the window's size and once more tall enough to show
// the whole page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/panel/MenuBarView.h"
#include "MorvaneFanControl/screens/profiles/ProfilesView.h"
#include "MorvaneFanControl/screens/windows/MainView.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/SwitchRow.h"
#include "MorvaneFanControl/ui/kit/ThemedStyle.h"
#include "Quellis/profiles/CurvePoint.h"
#include "tests/screens/PictureLanguages.h"
#include "tests/screens/SampleScreens.h"
#include "tests/screens/ScreenWorld.h"

namespace morvane {
namespace {

// Resizes the view, lets pending events run so the new size is laid out and painted, then grabs it
// into a PNG named after the picture. The folder comes from MORVANE_PICTURES, or the system temp
// folder when that is unset. A failed save fails the test and names the picture.
void save(QWidget& view, QSize size, const QString& name) {
    view.resize(size);
    screentest::ScreenWorld::drain();
    const QString folder = qEnvironmentVariable("MORVANE_PICTURES", QDir::tempPath());
    EXPECT_TRUE(view.grab().save(folder + "/" + name + ".png")) << name.toStdString();
}

// A preview model keeps its appearance to itself; the view is told directly,
// as the window would be.
void show(QWidget& view, Appearance appearance) {
    // The kit appearance and the window palette are both set on the view, because a preview model
    // does not pass its appearance on. WA_DontShowOnScreen lets show() lay the view out for grab()
    // without opening a window.
    kit::setAppearance(&view, appearance);
    view.setPalette(WindowAppearance::palette(appearance));
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
}

// The preview's sample data, a helper that reports its status, and custom
// profiles beside the built-ins.
void fill(screentest::ScreenWorld& world) {
    // These status fields reach the view through helperReady, which answers the helper's hello and
    // then serves this status on a heartbeat, so the screens show a connected helper with values.
    HelperStatus status;
    status.version = "2";
    status.clientCheck = "identifier";
    status.reverts = 2;
    world.helperReady(status);
    screentest::addSampleProfilesAndRule(world);
}

// Disabled, so it runs only with --gtest_also_run_disabled_tests. It writes files and checks only
// that each one saves.
TEST(ScreenPictures, DISABLED_EverySectionInGermanAndJapanese) {
    // Fonts and style are set before any view is built so every picture uses the app's typeface
    // and themed style.
    Theme::registerFonts();
    kit::useInterfaceFont();
    kit::useThemedStyle();
    const std::vector<std::pair<AppSection, const char*>> sections = {{AppSection::overview, "overview"},
                                                                      {AppSection::profiles, "profiles"},
                                                                      {AppSection::sensors, "sensors"},
                                                                      {AppSection::rules, "rules"},
                                                                      {AppSection::settings, "settings"}};
    for (const std::string& code : screentest::pictureLanguages()) {
        const QString language = QString::fromStdString(code);
        for (auto appearance : {Appearance::light, Appearance::dark}) {
            // Each language and appearance gets a fresh preview world. Its constructor sets the
            // language to English, so L10n::set(code) has to come after it.
            screentest::ScreenWorld world(true);
            fill(world);
            L10n::set(code);
            // For Japanese in dark mode the suffix is "-ja-dark", giving files such as
            // "overview-ja-dark.png" and "overview-full-ja-dark.png".
            const QString suffix = QString("-%1-%2").arg(language, appearance == Appearance::dark ? "dark" : "light");
            for (const auto& [section, name] : sections) {
                MainView view(*world.model, section);
                show(view, appearance);
                save(view, {1100, 760}, name + suffix);
                // The second, taller picture has room for the whole page, not only what fits in
                // the window.
                save(view, {1100, 1700}, name + QString("-full") + suffix);
                if (section == AppSection::profiles) {
                    // The cast holds only in this branch, where the view was built on the profiles
                    // section.
                    auto* profiles = static_cast<ProfilesView*>(view.screen());
                    for (const char* id : {"quiet-desk", "render"}) {
                        // Selecting each custom profile opens its editor, saved as for example
                        // "editor-render-ja-dark".
                        profiles->select(id);
                        save(view, {1100, 760}, QString("editor-%1").arg(id) + suffix);
                    }
                }
            }
            // The helper missing: the overview's install card.
            world.helperMissing();
            MainView view(*world.model, AppSection::overview);
            show(view, appearance);
            save(view, {1100, 760}, "overview-missing" + suffix);
        }
    }
}

// A custom profile named with 240 characters, chosen, on the overview, the
// profiles list with its editor and the panel; and the focus rings that Tab
// draws on the profiles list's rows and on the editor's mode choice:
//   MORVANE_PICTURES=/tmp/shots screens_tests --gtest_also_run_disabled_tests --gtest_filter='*LongNameAndFocus*'
TEST(ScreenPictures, DISABLED_LongNameAndFocusRings) {
    Theme::registerFonts();
    kit::useInterfaceFont();
    kit::useThemedStyle();
    std::string name;
    while (name.size() < 240) name += "Quiet evening profile for the office ";
    // The phrase is 37 characters long, so seven repeats make 259 characters, cut back to exactly
    // 240.
    name.resize(240);
    // Presses Tab up to 120 times, each time sent to the focused widget, or to the window while
    // nothing has focus. It stops once the focused widget has the target's object name, and fails
    // the test if it never does. Each call starts from the focus the previous call left.
    const auto tabTo = [](QWidget& window, const QString& target) {
        QApplication::setActiveWindow(&window);
        for (int presses = 0; presses < 120; ++presses) {
            QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
            if (focused->objectName() == target) return;
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(focused, &tab);
        }
        ADD_FAILURE() << "Tab does not reach " << target.toStdString();
    };
    for (const std::string& code : screentest::pictureLanguages()) {
        const QString language = QString::fromStdString(code);
        for (auto appearance : {Appearance::light, Appearance::dark}) {
            screentest::ScreenWorld world(true);
            fill(world);
            Settings settings = world.model->settings();
            // The long profile is chosen, and an enabled rule named with the same long text points
            // to it. This puts the name on the overview, the profiles list and the rules page.
            settings.customProfiles.push_back({"long", name, ProfileMode::fixed(40), false});
            settings.chosenProfileID = "long";
            settings.rules.enabled = true;
            settings.rules.apps.push_back({"org.example.long", name, "long"});
            world.model->setSettings(settings);
            L10n::set(code);
            const QString suffix = QString("-%1-%2").arg(language, appearance == Appearance::dark ? "dark" : "light");
            {
                MainView view(*world.model, AppSection::overview);
                show(view, appearance);
                save(view, {1100, 760}, "long-overview" + suffix);
            }
            {
                MainView view(*world.model, AppSection::profiles);
                show(view, appearance);
                static_cast<ProfilesView*>(view.screen())->select("long");
                save(view, {1100, 760}, "long-profiles" + suffix);
                // The row, mode and delete targets are reached in this order, each press
                // continuing from the previous focus.
                tabTo(view, "profiles.row.long");
                save(view, {1100, 760}, "focus-row" + suffix);
                tabTo(view, "editor.mode");
                save(view, {1100, 760}, "focus-mode" + suffix);
                tabTo(view, "editor.delete");
                save(view, {1100, 760}, "focus-button" + suffix);
            }
            {
                MainView view(*world.model, AppSection::overview);
                show(view, appearance);
                // A picture with no focus ring comes first, to compare against the focused one.
                save(view, {1100, 760}, "focus-none" + suffix);
                tabTo(view, "overview.chip.cool");
                save(view, {1100, 760}, "focus-chip" + suffix);
            }
            {
                MainView view(*world.model, AppSection::settings);
                show(view, appearance);
                save(view, {1100, 760}, "focus-none-settings" + suffix);
                tabTo(view, "settings.theme.paper");
                save(view, {1100, 760}, "focus-swatch" + suffix);
                tabTo(view, "settings.appearance");
                save(view, {1100, 760}, "focus-appearance" + suffix);
                // The first switch after the appearance.
                QApplication::setActiveWindow(&view);
                // Tabs on from the appearance control until a Switch holds focus, for at most 40
                // presses.
                for (int presses = 0; presses < 40 && !dynamic_cast<Switch*>(QApplication::focusWidget()); ++presses) {
                    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                    QApplication::sendEvent(QApplication::focusWidget(), &tab);
                }
                // Saved taller, so the switch, which sits lower on the page, is in the picture.
                save(view, {1100, 1400}, "focus-switch" + suffix);
            }
            {
                MainView view(*world.model, AppSection::rules);
                show(view, appearance);
                save(view, {1100, 760}, "long-rules" + suffix);
            }
            {
                MenuBarView panel(*world.model, {});
                show(panel, appearance);
                // The panel is drawn at its fixed width and at the height it asks for, so the long
                // name wraps as it would in the menu bar.
                save(panel, {MenuBarView::panelWidth, panel.sizeHint().height()}, "long-panel" + suffix);
            }
        }
    }
}

}  // namespace
}  // namespace morvane
