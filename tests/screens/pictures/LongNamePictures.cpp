/*
 * Draws the long-name and focus pictures: one custom profile and one rule's application get the
 * same 240-character name, then each main-window section is built fresh, shown off the screen and
 * saved. Focus pictures are taken after Tab has been pressed until a named control holds the
 * focus; a control Tab never reaches is recorded in the album as a failure instead of a picture.
 */
#include <QApplication>
#include <QKeyEvent>

#include "MorvaneFanControl/screens/panel/MenuBarView.h"
#include "MorvaneFanControl/screens/profiles/ProfilesView.h"
#include "MorvaneFanControl/screens/windows/MainView.h"
#include "MorvaneFanControl/ui/kit/SwitchRow.h"
#include "tests/screens/SampleScreens.h"
#include "tests/screens/ScreenWorld.h"
#include "tests/screens/pictures/PictureSets.h"

namespace morvane::pictures {

namespace {

// Tab pressed in the window until the control of that name has the focus;
// false when it is not reached.
bool tabTo(QWidget& window, const QString& target) {
    // The window is made active so that focusWidget reports the focus inside it.
    QApplication::setActiveWindow(&window);
    // At most 120 presses, so a control outside the Tab chain ends the search with false.
    for (int presses = 0; presses < 120; ++presses) {
        // Before anything holds the focus, Tab goes to the window itself.
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        if (focused->objectName() == target) return true;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focused, &tab);
    }
    return false;
}

// Saves the window once Tab has reached the control, or names what was not reached.
void saveFocused(Album& album, QWidget& window, const QString& target, const QString& name, QSize size) {
    if (tabTo(window, target)) {
        album.save(window, name, size);
    } else {
        album.fail(name + " (Tab does not reach " + target + ")");
    }
}

std::string longName() {
    // Repeats the phrase until the name has at least 240 characters, then cuts it to exactly 240.
    std::string name;
    while (name.size() < 240) name += "Quiet evening profile for the office ";
    name.resize(240);
    return name;
}

}  // namespace

void drawLongNamesAndFocus(Album& album, const Look& look) {
    screentest::ScreenWorld world(true);
    screentest::addSampleProfilesAndRule(world);
    const std::string name = longName();
    Settings settings = world.model->settings();
    settings.customProfiles.push_back({"long", name, ProfileMode::fixed(40), false});
    // The rule below and the profiles selection both refer to this id.
    settings.chosenProfileID = "long";
    settings.rules.enabled = true;
    settings.rules.apps.push_back({"org.example.long", name, "long"});
    world.model->setSettings(settings);
    look.apply();
    const QSize window{1100, 760};
    {
        MainView view(*world.model, AppSection::overview);
        Album::put(view, look.appearance);
        album.save(view, "long-overview" + look.suffix(), window);
        saveFocused(album, view, "overview.chip.cool", "focus-chip" + look.suffix(), window);
    }
    {
        MainView view(*world.model, AppSection::profiles);
        Album::put(view, look.appearance);
        static_cast<ProfilesView*>(view.screen())->select("long");
        album.save(view, "long-profiles" + look.suffix(), window);
        // Each search starts from wherever the previous one left the focus.
        saveFocused(album, view, "profiles.row.long", "focus-row" + look.suffix(), window);
        saveFocused(album, view, "editor.mode", "focus-mode" + look.suffix(), window);
        saveFocused(album, view, "editor.delete", "focus-button" + look.suffix(), window);
    }
    {
        MainView view(*world.model, AppSection::settings);
        Album::put(view, look.appearance);
        saveFocused(album, view, "settings.theme.paper", "focus-swatch" + look.suffix(), window);
        saveFocused(album, view, "settings.appearance", "focus-appearance" + look.suffix(), window);
        // The first switch after the appearance.
        for (int presses = 0; presses < 40 && !dynamic_cast<Switch*>(QApplication::focusWidget()); ++presses) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget(), &tab);
        }
        // The loop above has no failure case: after at most 40 presses this picture is saved
        // wherever the focus is.
        album.save(view, "focus-switch" + look.suffix(), {1100, 1400});
    }
    {
        MainView view(*world.model, AppSection::rules);
        Album::put(view, look.appearance);
        album.save(view, "long-rules" + look.suffix(), window);
    }
    MenuBarView panel(*world.model, {});
    Album::put(panel, look.appearance);
    // The fixed panel width, with the height the panel's size hint asks for.
    album.save(panel, "long-panel" + look.suffix(), {MenuBarView::panelWidth, panel.sizeHint().height()});
}

}  // namespace morvane::pictures
