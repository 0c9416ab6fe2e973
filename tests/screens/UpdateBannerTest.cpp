#include <gtest/gtest.h>

#include <QApplication>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "MorvaneFanControl/screens/update/UpdateBanner.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {
namespace {

TEST(UpdateBanner, ButtonMovesUnderTheTextsRatherThanCuttingItsLabel) {
    Theme::registerFonts();
    L10n::set("ja");
    Updater updater;
    UpdateRelease release;
    release.version = "1.4.0";
    struct Case {
        bool compact;
        int width;
        bool below;
    };
    // The compact banner in the panel, and the full one on the overview.
    for (const auto& c : {Case{true, 292, true}, Case{false, 620, false}}) {
        UpdateBanner banner(updater, c.compact);
        banner.setFixedWidth(c.width);
        banner.display(UpdateBannerContent::make(UpdatePhase::available, release, c.compact));
        banner.setAttribute(Qt::WA_DontShowOnScreen);
        banner.show();
        QApplication::processEvents();
        EXPECT_EQ(banner.buttonBelow(), c.below) << "compact=" << c.compact;
        EXPECT_GE(banner.button()->width(), banner.button()->sizeHint().width()) << "the whole label shows";
    }
    L10n::set(std::nullopt);
}

}  // namespace
}  // namespace morvane
