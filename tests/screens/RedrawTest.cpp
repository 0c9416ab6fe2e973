// The views that follow the model's readings redraw only what changed: an
// announcement that brings nothing new to a view paints nothing, while the
// window watches the model once a second.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MorvaneFanControl/screens/overview/OverviewView.h"
#include "MorvaneFanControl/screens/panel/MenuBarView.h"
#include "MorvaneFanControl/screens/profiles/ProfilesView.h"
#include "MorvaneFanControl/screens/sensors/SensorsView.h"
#include "MorvaneFanControl/screens/settings/SettingsView.h"
#include "MorvaneFanControl/ui/kit/FanRing.h"
#include "MorvaneFanControl/ui/kit/HeatBar.h"
#include "MorvaneFanControl/ui/kit/SegmentedChoice.h"
#include "MorvaneFanControl/ui/kit/TemperatureTile.h"
#include "tests/screens/ScreenWorld.h"

namespace morvane {
namespace {

// Names the widgets that receive a paint event while it is installed.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget& root) : root_(&root) { qApp->installEventFilter(this); }
    ~PaintRecorder() override { qApp->removeEventFilter(this); }

    std::vector<std::string> painted;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() == QEvent::Paint && widget && root_ && (widget == root_ || root_->isAncestorOf(widget))) {
            painted.push_back(std::string(widget->metaObject()->className()) + " " +
                              widget->objectName().toStdString());
        }
        return false;
    }

private:
    QPointer<QWidget> root_;
};

// Lets the queued updates turn into paint events.
void settleRedraws() {
    for (int i = 0; i < 5; ++i) screentest::ScreenWorld::drain();
}

TEST(Redraw, AnAnnouncementThatChangesNothingShownPaintsNothing) {
    using Make = std::function<std::unique_ptr<QWidget>(screentest::ScreenWorld&)>;
    const std::vector<std::pair<const char*, Make>> views = {
        {"overview",
         [](screentest::ScreenWorld& world) {
             return std::make_unique<OverviewView>(*world.model, *world.helper, nullptr, OverviewView::standardTiles());
         }},
        {"sensors", [](screentest::ScreenWorld& world) { return std::make_unique<SensorsView>(*world.model); }},
        {"profiles", [](screentest::ScreenWorld& world) { return std::make_unique<ProfilesView>(*world.model); }},
        {"settings",
         [](screentest::ScreenWorld& world) {
             return std::make_unique<SettingsView>(*world.model, *world.helper, *world.updater);
         }},
        {"panel",
         [](screentest::ScreenWorld& world) {
             return std::make_unique<MenuBarView>(*world.model, MenuBarView::Actions{});
         }},
    };
    for (const auto& [name, make] : views) {
        screentest::ScreenWorld world(true);
        const auto view = make(world);
        view->resize(900, 700);
        PaintRecorder recorder(*view);
        view->show();
        settleRedraws();
        EXPECT_FALSE(recorder.painted.empty()) << name << ": the first showing paints";

        recorder.painted.clear();
        emit world.model->changed();
        settleRedraws();
        EXPECT_EQ(recorder.painted, std::vector<std::string>{}) << name;
    }
}

// The settings page hears the helper's heartbeats too: a status that brings
// the same pills rebuilds and paints none of them.
TEST(Redraw, AHelperAnnouncementThatChangesNothingShownPaintsNothingOnTheSettingsPage) {
    screentest::ScreenWorld world;
    HelperStatus status;
    status.version = "2";
    status.clientCheck = "identifier";
    status.reverts = 2;
    world.helperReady(status);
    SettingsView view(*world.model, *world.helper, *world.updater);
    view.resize(900, 1400);
    PaintRecorder recorder(view);
    view.show();
    settleRedraws();
    ASSERT_FALSE(view.findChild<QWidget*>("settings.helperPills")->isHidden());

    recorder.painted.clear();
    world.helper->heartbeat();
    emit world.helper->changed();
    settleRedraws();
    EXPECT_EQ(recorder.painted, std::vector<std::string>{});
}

// The region each paint event of one widget covers.
class RegionRecorder : public QObject {
public:
    explicit RegionRecorder(QWidget& widget) : widget_(&widget) { widget.installEventFilter(this); }

    QRegion painted;
    int events = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == widget_ && event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++events;
        }
        return false;
    }

private:
    QWidget* widget_;
};

// What the window of a shown widget holds on the screen.
QImage onScreen(QWidget& widget) {
    return widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A fan's reading changes at every tick by fractions of an rpm and in what the
// ring does not draw: the ring redraws only for a new arc or a new speed (and
// there only the stretch of the arc or the figures that changed), the screen
// then shows what a ring made with that reading shows, and its tooltip
// follows the reading either way.
TEST(Redraw, AFanRingRedrawsOnlyWhenTheArcOrTheSpeedItShowsChanged) {
    const FanState shown{0, 3720.2, 2317, 6800, 3720, true};
    struct Case {
        const char* name;
        FanState next;
        bool paints;
    };
    const std::vector<Case> cases = {
        {"a fraction of an rpm", {0, 3720.4, 2317, 6800, 3720, true}, false},
        {"another target, back to the system", {0, 3720.2, 2317, 6800, 5000, false}, false},
        {"the next whole rpm", {0, 3721.0, 2317, 6800, 3720, true}, true},
        {"another range, the same speed", {0, 3720.2, 2317, 6000, 3720, true}, true},
        {"stopped", {0, 0, 2317, 6800, 3720, true}, true},
        {"a step along the range", {0, 3790.6, 2317, 6800, 3720, true}, true},
        {"a quarter turn on", {0, 4900, 2317, 6800, 3720, true}, true},
        {"past the top", {0, 7000, 2317, 6800, 3720, true}, true},
    };
    for (const auto& [from, list] :
         {std::pair{shown, cases},
          std::pair{FanState{0, 0, 2317, 6800, 3720, true},
                    std::vector<Case>{{"started", {0, 2500, 2317, 6800, 3720, true}, true}}}}) {
        for (const Case& c : list) {
            FanRing ring(from, 92);
            PaintRecorder recorder(ring);
            ring.show();
            settleRedraws();
            ASSERT_FALSE(recorder.painted.empty()) << c.name;

            recorder.painted.clear();
            ring.setFan(c.next);
            settleRedraws();
            EXPECT_EQ(!recorder.painted.empty(), c.paints) << c.name;
            EXPECT_EQ(ring.fan(), c.next) << c.name;
            EXPECT_EQ(ring.toolTip().toStdString(), FanRing::tooltip(c.next)) << c.name;

            FanRing fresh(c.next, 92);
            fresh.show();
            settleRedraws();
            EXPECT_EQ(onScreen(ring), onScreen(fresh)) << c.name;
        }
    }
}

// A tile's reading changes at every tick, the figure it shows seldom: a new
// reading redraws only the bands of the tile whose drawing it changes, and the
// screen then shows what a tile made with that reading shows.
TEST(Redraw, ATemperatureTileRedrawsOnlyTheBandsANewReadingChanges) {
    const QSize size(180, 110);
    const double shown = 64.2;
    struct Case {
        const char* name;
        std::optional<double> next;
        bool figure;
        bool bar;
    };
    const std::vector<Case> cases = {
        {"the same reading", 64.2, false, false},
        {"a tenth warmer", 64.3, false, true},
        {"the next whole degree and heat step", 64.6, true, true},
        {"no reading", std::nullopt, true, true},
    };
    const std::vector<Case> pastTheBar = {{"past the bar's end, a degree warmer", 116, true, false}};
    for (const auto& [from, list] : {std::pair{shown, cases}, std::pair{115.0, pastTheBar}}) {
        for (const Case& c : list) {
            TemperatureTile tile(SensorGroup::cpu, from);
            tile.setFixedSize(size);
            RegionRecorder recorder(tile);
            tile.show();
            settleRedraws();
            ASSERT_GT(recorder.events, 0) << c.name;

            recorder.painted = {};
            recorder.events = 0;
            tile.setValue(c.next);
            settleRedraws();
            EXPECT_EQ(tile.toolTip().toStdString(), TemperatureTile::tooltip(SensorGroup::cpu, c.next)) << c.name;
            const int barTop = size.height() - static_cast<int>(TemperatureTile::padding + HeatBar::barHeight);
            auto reaches = [&](int y) { return recorder.painted.intersects(QRect(0, y, size.width(), 1)); };
            EXPECT_EQ(recorder.events > 0, c.figure || c.bar) << c.name;
            EXPECT_FALSE(reaches(static_cast<int>(TemperatureTile::padding) + 2)) << c.name << ": the header";
            EXPECT_EQ(reaches(barTop - static_cast<int>(TemperatureTile::spacing) - 10), c.figure) << c.name;
            EXPECT_EQ(reaches(barTop + 2), c.bar) << c.name;

            TemperatureTile fresh(SensorGroup::cpu, c.next);
            fresh.setFixedSize(size);
            fresh.show();
            settleRedraws();
            EXPECT_EQ(onScreen(tile), onScreen(fresh)) << c.name;
        }
    }
}

TEST(Redraw, ASegmentedChoiceRedrawsWhenItsSelectionChangedBehindIt) {
    int selection = 0;
    SegmentedChoice<int> choice({{0, "A"}, {1, "B"}}, Binding<int>::of(selection));
    PaintRecorder recorder(choice);
    choice.show();
    settleRedraws();
    ASSERT_FALSE(recorder.painted.empty());

    for (const int next : {0, 1, 1}) {
        const bool changed = next != selection;
        selection = next;
        recorder.painted.clear();
        choice.refresh();
        settleRedraws();
        EXPECT_EQ(!recorder.painted.empty(), changed) << "selection " << next;
    }
}

}  // namespace
}  // namespace morvane
