/*
 * Draws the shell pictures: the menu-bar label strips, the panel with one to three sample fans and
 * with the helper missing, the update banners, and the onboarding window. Each set builds its own
 * ScreenWorld and applies the look before making views, and every picture goes through the album,
 * which counts it or names it as failed.
 */
#include <QColor>
#include <QImage>
#include <QPainter>
#include <tuple>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/screens/panel/FanRowList.h"
#include "MorvaneFanControl/screens/panel/MenuBarLabel.h"
#include "MorvaneFanControl/screens/panel/MenuBarView.h"
#include "MorvaneFanControl/screens/update/UpdateBanner.h"
#include "MorvaneFanControl/screens/windows/MainView.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "tests/screens/SampleScreens.h"
#include "tests/screens/ScreenWorld.h"
#include "tests/screens/pictures/PictureSets.h"

namespace morvane::pictures {

namespace {

std::vector<FanState> fans(std::size_t count) {
    std::vector<FanState> out;
    for (std::size_t i = 0; i < count; ++i) {
        FanState fan;
        fan.index = static_cast<std::int64_t>(i);
        fan.minimum = 1200;
        fan.maximum = 5800;
        // Speeds climb by 1400 per fan: 1800, 3200 and 4600 rpm for three fans, all within 1200 to
        // 5800.
        fan.rpm = 1800 + 1400 * static_cast<double>(i);
        out.push_back(fan);
    }
    return out;
}

void drawPanel(Album& album, const Look& look) {
    screentest::ScreenWorld world(true);
    look.apply();
    for (std::size_t count : {1, 2, 3}) {
        MenuBarView panel(*world.model, {});
        Album::put(panel);
        // The fan rows are given straight to the panel's list, without going through the model.
        panel.fans()->show(MenuBarContent::fanRows(fans(count)));
        album.save(panel, QString("panel-%1fans").arg(count) + look.suffix());
    }
    // Marked missing after the fan pictures, so only the install picture has no helper.
    world.helperMissing();
    MenuBarView panel(*world.model, {});
    panel.banner()->display(UpdateBannerContent::make(UpdatePhase::available, screentest::sampleRelease(), true));
    album.save(panel, "panel-install" + look.suffix());
}

void drawBanners(Album& album, const Look& look) {
    screentest::ScreenWorld world(true);
    look.apply();
    for (bool compact : {false, true})
        for (auto phase : {UpdatePhase::available, UpdatePhase::downloading}) {
            UpdateBanner banner(world.model->updater(), compact);
            // Compact banners are 292 wide and full ones 620; the height comes from album.save
            // sizing to the size hint.
            banner.setFixedWidth(compact ? 292 : 620);
            banner.display(UpdateBannerContent::make(phase, screentest::sampleRelease(), compact));
            kit::setAppearance(&banner, look.appearance);
            banner.setPalette(WindowAppearance::palette(look.appearance));
            // Named banner-full-available, banner-compact-busy and so on, busy standing for
            // downloading.
            album.save(banner, QString("banner-%1-%2")
                                       .arg(compact ? "compact" : "full",
                                            phase == UpdatePhase::available ? "available" : "busy") +
                                   look.suffix());
        }
}

void drawOnboarding(Album& album, const Look& look) {
    screentest::ScreenWorld world;
    look.apply();
    Settings settings = world.model->settings();
    // The model's language setting is made to match the look as well.
    settings.language = look.language;
    world.model->setSettings(settings);
    MainView view(*world.model, AppSection::overview);
    album.save(view, "onboarding" + look.suffix(), QSize(1080, 760));
}

}  // namespace

void drawMenuBarLabels(Album& album) {
    for (const auto& [name, background, ink] : {std::tuple{"dark", QColor(0x20, 0x20, 0x20), QColor(Qt::white)},
                                                std::tuple{"light", QColor(0xee, 0xee, 0xee), QColor(Qt::black)}}) {
        QImage strip(360, 60, QImage::Format_ARGB32);
        strip.fill(background);
        QPainter painter(&strip);
        int x = 8;
        // Four labels per strip, the first with no text.
        for (const QString& text :
             {QString(), QStringLiteral("61°"), QStringLiteral("2140 rpm"), QStringLiteral("88° · 5800")}) {
            const QImage label = MenuBarLabel::render(MenuBarLabel::symbol(), text, 22, 2, ink);
            painter.drawImage(QPointF(x, 8), label);
            // Labels start at x 8, and each next one starts half the previous label's width plus
            // 16 further on.
            x += label.width() / 2 + 16;
        }
        // The painter is ended before the strip is saved.
        painter.end();
        album.save(strip, QString("label-") + name);
    }
}

void drawShell(Album& album, const Look& look) {
    drawPanel(album, look);
    drawBanners(album, look);
    drawOnboarding(album, look);
}

}  // namespace morvane::pictures
