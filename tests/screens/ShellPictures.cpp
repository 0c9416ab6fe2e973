// Pictures of the panel, the onboarding sheet and the update banner in German
// and Japanese, for a person to look at:
//   MORVANE_PICTURES=/tmp/shots screens_tests --gtest_also_run_disabled_tests --gtest_filter='*ShellPictures*'
#include <gtest/gtest.h>

#include <QDir>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/onboarding/OnboardingView.h"
#include "MorvaneFanControl/screens/panel/MenuBarView.h"
#include "MorvaneFanControl/screens/update/UpdateBanner.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {
namespace {

void save(QWidget& widget, const QString& name) {
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    widget.adjustSize();
    if (widget.hasHeightForWidth()) widget.resize(widget.width(), widget.heightForWidth(widget.width()));
    const QString folder = qEnvironmentVariable("MORVANE_PICTURES", QDir::tempPath());
    EXPECT_TRUE(widget.grab().save(folder + "/" + name + ".png")) << name.toStdString();
}

TEST(ShellPictures, DISABLED_PanelOnboardingAndBanner) {
    Theme::registerFonts();
    for (const char* language : {"de", "ja", "en"}) {
        L10n::set(language);
        for (auto appearance : {Appearance::dark, Appearance::light}) {
            const QString suffix = QString("-%1-%2").arg(language, appearance == Appearance::dark ? "dark" : "light");
            AppModel model(true);
            MenuBarView panel(model, {});
            kit::setAppearance(&panel, appearance);
            save(panel, "panel" + suffix);

            OnboardingView onboarding(OnboardingActions{}, [](const QUrl&) {});
            kit::setAppearance(&onboarding, appearance);
            save(onboarding, "onboarding" + suffix);

            UpdateRelease release;
            release.version = "1.4.0";
            release.notes = std::vector<std::string>{
                "Quieter curves on long loads, and a fuse that trips earlier when the machine is "
                "very hot; the menu bar shows both values now.",
                "Second note"};
            for (bool compact : {false, true}) {
                UpdateBanner banner(model.updater(), compact);
                banner.setFixedWidth(compact ? 292 : 620);
                banner.display(UpdateBannerContent::make(UpdatePhase::available, release, compact));
                kit::setAppearance(&banner, appearance);
                save(banner, (compact ? "banner-compact" : "banner") + suffix);
            }
        }
    }
}

}  // namespace
}  // namespace morvane
