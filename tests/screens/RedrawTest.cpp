// The views that follow the model's readings redraw only what changed: an
// announcement that brings nothing new to a view paints nothing, while the
// window watches the model once a second.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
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
#include "MorvaneFanControl/ui/kit/SegmentedChoice.h"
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
void settle() {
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
        settle();
        EXPECT_FALSE(recorder.painted.empty()) << name << ": the first showing paints";

        recorder.painted.clear();
        emit world.model->changed();
        settle();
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
    settle();
    ASSERT_FALSE(view.findChild<QWidget*>("settings.helperPills")->isHidden());

    recorder.painted.clear();
    world.helper->heartbeat();
    emit world.helper->changed();
    settle();
    EXPECT_EQ(recorder.painted, std::vector<std::string>{});
}

// A fan's reading changes at every tick by fractions of an rpm and in what the
// ring does not draw: the ring redraws only for a new arc or a new speed, and
// its tooltip follows the reading either way.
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
    };
    for (const Case& c : cases) {
        FanRing ring(shown, 92);
        PaintRecorder recorder(ring);
        ring.show();
        settle();
        ASSERT_FALSE(recorder.painted.empty()) << c.name;

        recorder.painted.clear();
        ring.setFan(c.next);
        settle();
        EXPECT_EQ(!recorder.painted.empty(), c.paints) << c.name;
        EXPECT_EQ(ring.fan(), c.next) << c.name;
        EXPECT_EQ(ring.toolTip().toStdString(), FanRing::tooltip(c.next)) << c.name;
    }
}

TEST(Redraw, ASegmentedChoiceRedrawsWhenItsSelectionChangedBehindIt) {
    int selection = 0;
    SegmentedChoice<int> choice({{0, "A"}, {1, "B"}}, Binding<int>::of(selection));
    PaintRecorder recorder(choice);
    choice.show();
    settle();
    ASSERT_FALSE(recorder.painted.empty());

    for (const int next : {0, 1, 1}) {
        const bool changed = next != selection;
        selection = next;
        recorder.painted.clear();
        choice.refresh();
        settle();
        EXPECT_EQ(!recorder.painted.empty(), changed) << "selection " << next;
    }
}

}  // namespace
}  // namespace morvane
