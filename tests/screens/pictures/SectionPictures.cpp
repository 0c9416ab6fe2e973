/*
 * Draws every section of the main window in one look, each at the window's 1100 by 760 size and
 * again 1700 tall, plus the profiles editor for two sample profiles. After the loop the helper is
 * marked missing and the overview is drawn once more.
 */
#include "MorvaneFanControl/screens/profiles/ProfilesView.h"
#include "MorvaneFanControl/screens/windows/MainView.h"
#include "tests/screens/SampleScreens.h"
#include "tests/screens/ScreenWorld.h"
#include "tests/screens/pictures/PictureSets.h"

namespace morvane::pictures {

namespace {

// The preview's sample data, a helper that reports its status, and custom
// profiles beside the built-ins.
void fill(screentest::ScreenWorld& world) {
    HelperStatus status;
    status.version = "2";
    status.clientCheck = "identifier";
    status.reverts = 2;
    world.helperReady(status);
    screentest::addSampleProfilesAndRule(world);
}

}  // namespace

void drawSections(Album& album, const Look& look) {
    screentest::ScreenWorld world(true);
    fill(world);
    look.apply();
    for (const AppSection section : AppSections::allCases) {
        const QString name = QString::fromStdString(std::string(AppSections::rawValue(section)));
        MainView view(*world.model, section);
        Album::put(view, look.appearance);
        album.save(view, name + look.suffix(), {1100, 760});
        album.save(view, name + "-full" + look.suffix(), {1100, 1700});
        if (section == AppSection::profiles) {
            auto* profiles = static_cast<ProfilesView*>(view.screen());
            // Each id is selected in turn and saved as editor-<id> at the window's size.
            for (const char* id : {"quiet-desk", "render"}) {
                profiles->select(id);
                album.save(view, QString("editor-%1").arg(id) + look.suffix(), {1100, 760});
            }
        }
    }
    // After the loop, so only the last overview shows the helper missing.
    world.helperMissing();
    MainView view(*world.model, AppSection::overview);
    Album::put(view, look.appearance);
    album.save(view, "overview-missing" + look.suffix(), {1100, 760});
}

}  // namespace morvane::pictures
