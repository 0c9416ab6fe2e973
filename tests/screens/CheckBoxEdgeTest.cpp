/*
 * Checks that the unticked check boxes on the onboarding and report sheets have an outline that
 * stands out from the sheet in light and in dark appearance. Each sheet is built with inert
 * callbacks, themed, shown offscreen and grabbed. edgeContrast samples that grab around the box's
 * indicator, and the test needs a difference of at least 40 in some colour channel.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QStyleOptionButton>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/onboarding/OnboardingView.h"
#include "MorvaneFanControl/screens/report/ReportView.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/ThemedStyle.h"
#include "ScreenWorld.h"

namespace morvane {
namespace {

// The largest single-channel difference, 0 to 255; for example (200,200,200) against (150,190,210)
// gives max(50,10,10) = 50.
int contrast(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// How far the unticked box's outline stands out from the sheet around it: the
// strongest contrast along the box's middle row, from the sheet just left of
// the box to the box's centre.
int edgeContrast(QWidget& sheet, QCheckBox& box) {
    const QImage drawn = sheet.grab().toImage();
    QStyleOptionButton option;
    option.initFrom(&box);
    // The indicator's rectangle comes from the box's own style, so the sample follows whatever
    // size and place the themed style gives it.
    const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    const QPoint at = box.mapTo(&sheet, indicator.topLeft());
    // Widget coordinates are logical while the grabbed image is in device pixels. Every sampled
    // point is scaled, so at ratio 2 the point (10,5) reads pixel (20,10).
    const double ratio = drawn.devicePixelRatio();
    const int y = static_cast<int>((at.y() + indicator.height() / 2) * ratio);
    // The reference colour is taken two points left of the indicator, outside the box, on the
    // sheet itself.
    const QColor around = drawn.pixelColor(static_cast<int>((at.x() - 2) * ratio), y);
    int strongest = 0;
    // The scan runs from the indicator's left edge only to its centre, which crosses the left
    // outline without reaching the far edge.
    for (int x = at.x(); x < at.x() + indicator.width() / 2; ++x)
        strongest = std::max(strongest, contrast(drawn.pixelColor(static_cast<int>(x * ratio), y), around));
    return strongest;
}

struct CheckBoxSheet {
    std::unique_ptr<QWidget> view;
    QCheckBox* box;
};

// Every action is a no-op or returns a fixed value, so the view can be built without a model. The
// login box is forced unticked because the outline of an unticked box is what gets measured.
CheckBoxSheet welcome() {
    OnboardingActions actions{
        .settings = [] { return Settings(); },
        .setSettings = [](const Settings&) {},
        .notifierConfigured = [] { return true; },
        .configureNotifier = [] {},
        .requestNotificationPermission = [] {},
        .loginItemEnabled = [] { return true; },
        .setLoginItem = [](bool) { return std::optional<std::string>(); },
        .event = [](const std::string&, const Json&) {},
        .helperReady = [] { return false; },
        .installHelper = [] {},
    };
    auto view = std::make_unique<OnboardingView>(std::move(actions), [](const QUrl&) {});
    QCheckBox* box = view->loginBox();
    box->setChecked(false);
    return {std::move(view), box};
}

CheckBoxSheet report() {
    ReportView::Source source;
    source.diagnostics = [] { return Json::object(); };
    source.send = [](Reporter::Category, std::string, std::string, std::optional<Json>, Reporter::Completion) {};
    auto view = std::make_unique<ReportView>(std::move(source), [] {});
    QCheckBox* box = view->diagnosticsToggle();
    box->setChecked(false);
    return {std::move(view), box};
}

// The sheets' check boxes show their edge on a light and on a dark sheet alike.
TEST(ThemedCheckBox, TheBoxEdgeStandsOutOnTheSheetInEitherAppearance) {
    Theme::registerFonts();
    kit::useThemedStyle();
    // Each sheet builder is paired with a name that labels a failure.
    for (const auto& [name, make] : {std::pair<const char*, std::function<CheckBoxSheet()>>{"welcome", welcome},
                                     std::pair<const char*, std::function<CheckBoxSheet()>>{"report", report}}) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            CheckBoxSheet sheet = make();
            kit::setAppearance(sheet.view.get(), appearance);
            sheet.view->setPalette(WindowAppearance::palette(appearance));
            sheet.view->setAttribute(Qt::WA_DontShowOnScreen);
            sheet.view->show();
            screentest::ScreenWorld::drain();
            sheet.view->grab();  // the box takes its colours at its first drawing
            screentest::ScreenWorld::drain();
            // A channel difference of 40 is the least the outline must reach against the sheet
            // colour.
            EXPECT_GE(edgeContrast(*sheet.view, *sheet.box), 40)
                << name << (appearance == Appearance::dark ? " dark" : " light");
        }
    }
}

}  // namespace
}  // namespace morvane
