// Every text of every screen, the panel, both sheets and both banners fits in
// all fifteen languages, light and dark: none is cut or runs out of its box or
// the window, and one shortened with "…" tells its whole text in its tooltip.
// Drawn once per language and appearance at the main window's smallest size.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/panel/FanRowList.h"
#include "MorvaneFanControl/screens/panel/MenuBarContent.h"
#include "MorvaneFanControl/screens/panel/MenuBarView.h"
#include "MorvaneFanControl/screens/profiles/ProfilesView.h"
#include "MorvaneFanControl/screens/update/UpdateBanner.h"
#include "MorvaneFanControl/screens/windows/MainView.h"
#include "MorvaneFanControl/screens/windows/MainWindow.h"
#include "MorvaneFanControl/screens/windows/SheetOverlay.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "MorvaneFanControl/ui/kit/ElidedLabel.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/ThemedStyle.h"
#include "Quellis/profiles/CurvePoint.h"
#include "SampleScreens.h"
#include "ScreenWorld.h"
#include "TextFit.h"

namespace morvane {
namespace {

using screentest::ScreenWorld;

// Tall enough that no page scrolls: what lies below the window is not cut.
const QSize windowSize(MainWindow::minimumWidth, 2400);
const QSize sheetWindow(MainWindow::minimumWidth, MainWindow::minimumHeight);

std::vector<FanState> threeFans() {
    std::vector<FanState> out;
    for (std::int64_t i = 0; i < 3; ++i) {
        FanState fan;
        fan.index = i;
        fan.minimum = 1200;
        fan.maximum = 5800;
        fan.rpm = 1800 + 1400 * static_cast<double>(i);
        out.push_back(fan);
    }
    return out;
}

// Shown in a host window, at its size or as tall as it wants at its width:
// a window of its own would be kept within the test screen's height.
void put(QWidget& host, QWidget& view, Appearance appearance, QSize size = {}) {
    kit::setAppearance(&view, appearance);
    view.setPalette(WindowAppearance::palette(appearance));
    host.setAttribute(Qt::WA_DontShowOnScreen);
    view.setParent(&host);
    host.show();
    view.show();
    ScreenWorld::drain();
    QSize wanted = view.sizeHint().expandedTo(view.minimumSize());
    if (view.hasHeightForWidth()) wanted.setHeight(std::max(wanted.height(), view.heightForWidth(wanted.width())));
    view.setGeometry(QRect(QPoint(0, 0), size.isValid() ? size : wanted));
    ScreenWorld::drain();
}

class TextFit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Theme::registerFonts();
        kit::useInterfaceFont();
        kit::useThemedStyle();
    }
    void TearDown() override { L10n::set(std::nullopt); }

    void check(QWidget& view, const std::string& scene, const QWidget* within = nullptr) {
        const std::vector<fittest::Fault> found = fittest::faults(view, within);
        if (!found.empty()) report_ += scene + "\n" + fittest::describe(found);
    }

    std::string report_;
};

// The panel's header says who drives the fans; it is read whole, never
// shortened, in every language, whether macOS or a profile drives them.
TEST_F(TextFit, ThePanelsControlTextIsReadWholeInEveryLanguage) {
    for (const std::string& language : L10n::languages()) {
        for (const bool preview : {false, true}) {
            ScreenWorld world(preview);  // a fresh model leaves the fans to macOS; the preview drives them
            world.helperMissing();
            L10n::set(language);
            QWidget host;
            MenuBarView panel(*world.model, {});
            panel.fans()->show(MenuBarContent::fanRows(threeFans()));
            put(host, panel, Appearance::light);
            auto* control = panel.findChild<ElidedLabel*>("menu.control");
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->shownText().toStdString(), control->text().toStdString()) << language;
        }
    }
}

TEST_F(TextFit, EveryTextFitsInEveryLanguageLightAndDark) {
    for (const std::string& language : L10n::languages()) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const std::string look = language + (appearance == Appearance::dark ? " dark " : " light ");
            ScreenWorld world(true);
            screentest::addSampleProfilesAndRule(world);
            world.helperFailed(
                "The connection was refused because the helper's socket is owned by another user and cannot be "
                "opened from this session (errno 13, permission denied)");
            L10n::set(language);

            for (const AppSection section : AppSections::allCases) {
                QWidget host;
                MainView view(*world.model, section);
                put(host, view, appearance, windowSize);
                if (auto* banner = view.findChild<UpdateBanner*>())
                    banner->display(
                        UpdateBannerContent::make(UpdatePhase::available, screentest::sampleRelease(), false));
                ScreenWorld::drain();
                check(view, look + std::string(AppSections::rawValue(section)));
                if (section == AppSection::profiles) {
                    auto* profiles = static_cast<ProfilesView*>(view.screen());
                    for (const char* id : {"quiet-desk", "render"}) {
                        profiles->select(id);
                        ScreenWorld::drain();
                        check(view, look + "editor " + id);
                    }
                }
            }

            {
                world.model->setShowReport(true);
                QWidget host;
                MainView view(*world.model, AppSection::overview);
                put(host, view, appearance, sheetWindow);
                check(view, look + "report sheet", view.reportSheet());
                world.model->setShowReport(false);
            }

            // The panel as the default profile leaves it, with the helper to install.
            ScreenWorld fresh;
            fresh.helperMissing();
            L10n::set(language);
            {
                QWidget host;
                MenuBarView panel(*fresh.model, {});
                panel.fans()->show(MenuBarContent::fanRows(threeFans()));
                panel.banner()->display(
                    UpdateBannerContent::make(UpdatePhase::available, screentest::sampleRelease(), true));
                put(host, panel, appearance);
                check(panel, look + "panel");
            }
            {
                QWidget host;
                MainView view(*fresh.model, AppSection::overview);
                put(host, view, appearance, sheetWindow);
                check(view, look + "onboarding sheet", view.onboardingSheet());
            }
        }
    }
    EXPECT_TRUE(report_.empty()) << report_;
}

// The panel's tile titles and its report entry are read whole in every
// language: they break onto a second line rather than end in "…"; the three
// tiles stay equal shares of their row.
TEST_F(TextFit, ThePanelsTileTitlesAndReportEntryAreDrawnWhole) {
    const auto letters = [](QString text) { return text.remove(QRegularExpression("\\s")).toStdString(); };
    for (const std::string& language : L10n::languages()) {
        ScreenWorld world;
        world.helperMissing();
        L10n::set(language);
        QWidget host;
        MenuBarView panel(*world.model, {});
        panel.fans()->show(MenuBarContent::fanRows(threeFans()));
        put(host, panel, Appearance::light);
        const auto named = panel.findChildren<QLabel*>(QRegularExpression("^menu\\.(tileTitle|report)$"));
        ASSERT_EQ(named.size(), 4) << "three tile titles and the report entry";
        // The tiles share the row equally whatever their titles.
        std::vector<int> tileWidths;
        for (const QLabel* label : named)
            if (label->objectName() == "menu.tileTitle") tileWidths.push_back(label->parentWidget()->width());
        ASSERT_EQ(tileWidths.size(), 3u);
        EXPECT_LE(*std::max_element(tileWidths.begin(), tileWidths.end()) -
                      *std::min_element(tileWidths.begin(), tileWidths.end()),
                  1)
            << language;
        for (const QLabel* label : named)
            EXPECT_EQ(letters(fittest::drawnTexts(panel, *label).join("")), letters(label->text()))
                << language << " " << label->objectName().toStdString();
    }
}

}  // namespace
}  // namespace morvane
