// Pictures of the shell for a person to look at: the panel (one, two and three
// fans; a missing helper with its install button), the menu-bar label, the
// main window on each section, the onboarding sheet in the main window and the
// update banner (full and compact, offered and downloading), in German and
// Japanese, light and dark:
//   MORVANE_PICTURES=/tmp/shots screens_tests --gtest_also_run_disabled_tests --gtest_filter='*ShellPictures*'
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QPainter>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/panel/FanRowList.h"
#include "MorvaneFanControl/screens/panel/MenuBarLabel.h"
#include "MorvaneFanControl/screens/panel/MenuBarView.h"
#include "MorvaneFanControl/screens/update/UpdateBanner.h"
#include "MorvaneFanControl/screens/windows/MainView.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/ThemedStyle.h"
#include "Quellis/l10n/L10n.h"
#include "SampleScreens.h"
#include "ScreenWorld.h"
#include "tests/screens/PictureLanguages.h"

namespace morvane {
namespace {

// Pictures go to the folder named by MORVANE_PICTURES, or otherwise to the system's temp folder.
QString folder() { return qEnvironmentVariable("MORVANE_PICTURES", QDir::tempPath()); }

// Shown off the screen.
void put(QWidget& widget) {
    // Kept off the screen, so widgets lay out and paint without a window appearing.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
}

// Shown at its own size (or the given one), then drawn. What it was given
// since it was shown is laid out before it is measured.
void save(QWidget& widget, const QString& name, QSize size = {}) {
    put(widget);
    QApplication::processEvents();
    if (QLayout* layout = widget.layout()) layout->activate();
    if (size.isValid()) {
        widget.resize(size);
    } else {
        widget.adjustSize();
        // When a widget's height depends on its width, it is given the height it wants at its
        // adjusted width.
        if (widget.hasHeightForWidth()) widget.resize(widget.width(), widget.heightForWidth(widget.width()));
    }
    // Several rounds of events, so that deferred layout and painting have run before the grab.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // A failed write fails the test, naming the picture.
    EXPECT_TRUE(widget.grab().save(folder() + "/" + name + ".png")) << name.toStdString();
}

std::vector<FanState> fans(std::size_t count) {
    std::vector<FanState> out;
    for (std::size_t i = 0; i < count; ++i) {
        FanState fan;
        fan.index = static_cast<std::int64_t>(i);
        fan.minimum = 1200;
        fan.maximum = 5800;
        // Speeds step by 1400 from 1800. Three fans run at 1800, 3200 and 4600, all within the
        // 1200–5800 range.
        fan.rpm = 1800 + 1400 * static_cast<double>(i);
        out.push_back(fan);
    }
    return out;
}

// A language, and a desktop in light or dark colours (the windows follow it).
struct Look {
    std::string language;
    Appearance appearance;
    void apply() const {
        L10n::set(language);
        QApplication::setPalette(WindowAppearance::palette(appearance));
    }
    QString suffix() const {
        // For example "-de-dark".
        return QString("-%1-%2").arg(QString::fromStdString(language),
                                     appearance == Appearance::dark ? "dark" : "light");
    }
};

std::vector<Look> looks() {
    // Every picture language in both appearances, with the language as the outer loop.
    std::vector<Look> out;
    for (const std::string& language : screentest::pictureLanguages())
        for (auto appearance : {Appearance::light, Appearance::dark}) out.push_back({language, appearance});
    return out;
}

class ShellPictures : public testing::Test {
protected:
    void SetUp() override {
        Theme::registerFonts();
        kit::useInterfaceFont();
        kit::useThemedStyle();
    }
    void TearDown() override {
        // Resetting the language and palette keeps one test's look out of the next.
        L10n::set(std::nullopt);
        QApplication::setPalette(QPalette());
    }
};

TEST_F(ShellPictures, DISABLED_Panel) {
    for (const auto& look : looks()) {
        // A fresh world for each look.
        screentest::ScreenWorld world(true);
        look.apply();
        for (std::size_t count : {1, 2, 3}) {
            MenuBarView panel(*world.model, {});
            put(panel);
            // Rows are added after the panel is shown, and save lays out what was added since then
            // before measuring.
            panel.fans()->show(MenuBarContent::fanRows(fans(count)));
            save(panel, QString("panel-%1fans").arg(count) + look.suffix());
        }
        // After the fan pictures, the helper is made missing and a new panel gets an offered
        // update banner.
        world.helperMissing();
        MenuBarView panel(*world.model, {});
        panel.banner()->display(UpdateBannerContent::make(UpdatePhase::available, screentest::sampleRelease(), true));
        save(panel, "panel-install" + look.suffix());
    }
}

TEST_F(ShellPictures, DISABLED_MenuBarLabel) {
    // One strip per background, each drawn with the ink that stands out on it.
    for (const auto& [name, background, ink] : {std::tuple{"dark", QColor(0x20, 0x20, 0x20), QColor(Qt::white)},
                                                std::tuple{"light", QColor(0xee, 0xee, 0xee), QColor(Qt::black)}}) {
        QImage strip(360, 60, QImage::Format_ARGB32);
        strip.fill(background);
        QPainter painter(&strip);
        int x = 8;
        for (const QString& text :
             {QString(), QStringLiteral("61°"), QStringLiteral("2140 rpm"), QStringLiteral("88° · 5800")}) {
            const QImage label = MenuBarLabel::render(MenuBarLabel::symbol(), text, 22, 2, ink);
            painter.drawImage(QPointF(x, 8), label);
            // The next label starts half the image's pixel width plus 16 further along.
            x += label.width() / 2 + 16;
        }
        painter.end();
        EXPECT_TRUE(strip.save(folder() + "/label-" + name + ".png"));
    }
}

TEST_F(ShellPictures, DISABLED_MainWindowOnEachSection) {
    for (const auto& look : looks()) {
        screentest::ScreenWorld world(true);
        look.apply();
        // One picture for each section, all at 1080×760.
        for (auto section : AppSections::allCases) {
            MainView view(*world.model, section);
            save(view,
                 QString("main-%1").arg(QString::fromStdString(std::string(AppSections::rawValue(section)))) +
                     look.suffix(),
                 QSize(1080, 760));
        }
    }
}

TEST_F(ShellPictures, DISABLED_OnboardingSheet) {
    for (const auto& look : looks()) {
        screentest::ScreenWorld world;
        look.apply();
        Settings settings = world.model->settings();
        // The stored language is set to the look's language as well as L10n, so the sheet over the
        // overview uses it.
        settings.language = look.language;
        world.model->setSettings(settings);
        MainView view(*world.model, AppSection::overview);
        save(view, "onboarding" + look.suffix(), QSize(1080, 760));
    }
}

TEST_F(ShellPictures, DISABLED_UpdateBanner) {
    for (const auto& look : looks()) {
        screentest::ScreenWorld world(true);
        look.apply();
        for (bool compact : {false, true})
            for (auto phase : {UpdatePhase::available, UpdatePhase::downloading}) {
                // A new banner for each combination, fixed at 292 wide when compact and 620 when
                // full.
                UpdateBanner banner(world.model->updater(), compact);
                banner.setFixedWidth(compact ? 292 : 620);
                banner.display(UpdateBannerContent::make(phase, screentest::sampleRelease(), compact));
                // The appearance and the palette are set on the banner itself, because it is drawn
                // on its own rather than inside a window.
                kit::setAppearance(&banner, look.appearance);
                banner.setPalette(WindowAppearance::palette(look.appearance));
                save(banner, QString("banner-%1-%2")
                                     .arg(compact ? "compact" : "full",
                                          phase == UpdatePhase::available ? "available" : "busy") +
                                 look.suffix());
            }
    }
}

}  // namespace
}  // namespace morvane
