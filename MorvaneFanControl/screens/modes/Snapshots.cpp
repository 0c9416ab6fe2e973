/*
 * Wires the generic run to the application's real screens. Fonts and the themed style are set up
 * first, then one model feeds every view. The menu shot gets a MenuBarView with empty actions, and
 * every other shot name becomes a MainView on the matching section.
 */
#include "MorvaneFanControl/screens/modes/Snapshots.h"

#include <QLocale>
#include <QWidget>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/modes/ModeLines.h"
#include "MorvaneFanControl/screens/panel/MenuBarView.h"
#include "MorvaneFanControl/screens/windows/MainView.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/ThemedStyle.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::Snapshots {

bool run(const std::filesystem::path& folder) {
    Theme::registerFonts();
    kit::useInterfaceFont();
    kit::useThemedStyle();
    AppModel model(true);
    Job job;
    job.view = [&model](const std::string& shot) -> std::unique_ptr<QWidget> {
        if (shot == "menu") {
            auto menu = std::make_unique<MenuBarView>(model, MenuBarView::Actions{});
            // The locale follows the language L10n has in force, so the menu's formatting matches
            // its texts.
            menu->setLocale(QLocale(QString::fromStdString(L10n::locale())));
            return menu;
        }
        return std::make_unique<MainView>(model, *AppSections::fromRaw(shot));
    };
    job.print = ModeLines::print;
    return run(folder, job);
}

}  // namespace morvane::Snapshots
