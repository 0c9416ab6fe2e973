// The curve editor: its proxy's conversions, picking, limits and rounding of
// a drag, the readout texts, and drags and hovers through the widget.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "MorvaneFanControl/ui/charts/CurveEditor.h"
#include "tests/ui/KitTestSupport.h"

namespace morvane {
namespace {

// The temperature range of every editor and proxy here except the second editor of the equality
// test: 90 °C wide.
constexpr ClosedRange domain{20, 110};

FanCurve curveOf(std::vector<CurvePoint> points) {
    FanCurve curve;
    curve.points = std::move(points);
    return curve;
}

// Every test loads the bundle's resources in English and the same theme, so texts and colours do
// not depend on test order.
class CurveEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        kittest::useBundle();
        Theme::setCurrent(AppTheme::morvane);
    }
};

// An editor over a curve held by the test, laid out at 520 × 260, counting writes.
struct Fixture {
    // curve is declared before editor, so it is built before the editor's binding can read it.
    // writes counts the binding's setter calls.
    FanCurve curve;
    int writes = 0;
    CurveEditor editor;

    // current is the temperature drawn as the rule, or none. Each write through the binding
    // replaces the held curve and adds one to writes.
    explicit Fixture(FanCurve initial, bool editable = true, std::optional<double> current = std::nullopt)
        : curve(std::move(initial)),
          editor(Binding<FanCurve>{[this] { return curve; },
                                   [this](const FanCurve& next) {
                                       curve = next;
                                       ++writes;
                                   }},
                 current, editable, domain) {
        // Any later call to location needs a plot frame, and this size gives one.
        editor.resize(520, 260);
    }

    // The chart location that the proxy converts to (celsius, percent).
    QPointF location(double celsius, double percent) const {
        // Dereferences without checks, so it needs a plot frame and values the proxy can place.
        const auto proxy = editor.proxy();
        const auto frame = *proxy.plotFrame();
        // The proxy's positions are relative to the plot frame, so the frame's corner is added to
        // give widget coordinates.
        return {frame.left() + *proxy.positionForX(celsius), frame.top() + *proxy.positionForY(percent)};
    }

    void drag(std::vector<std::pair<double, double>> path) {
        // The first movement both picks the point and moves it; dragEnded releases it.
        for (const auto& [celsius, percent] : path) editor.dragMoved(location(celsius, percent));
        editor.dragEnded();
    }
};

// 450 points over 90 °C is 5 per degree: 65 °C is 45 degrees in, giving 225. 200 points over 100 %
// is 2 per percent, counted from the top: 25 % is 75 below 100, giving 150.
TEST_F(CurveEditorTest, ProxyConvertsLinearlyAndFailsWithoutAPlot) {
    const ChartProxy proxy(QRectF(40, 18, 450, 200), domain, {0, 100});
    EXPECT_DOUBLE_EQ(*proxy.positionForX(65), 225);
    EXPECT_DOUBLE_EQ(*proxy.positionForY(25), 150) << "shares grow upwards";
    EXPECT_DOUBLE_EQ(*proxy.xAt(225), 65);
    EXPECT_DOUBLE_EQ(*proxy.yAt(150), 25);

    // A zero-width frame gives no plot frame and no conversions; a domain of zero span gives no
    // temperature for a position.
    const ChartProxy empty(QRectF(0, 0, 0, 200), domain, {0, 100});
    EXPECT_FALSE(empty.plotFrame());
    EXPECT_FALSE(empty.xAt(10));
    EXPECT_FALSE(empty.positionForX(10));
    const ChartProxy flat(QRectF(0, 0, 100, 100), {50, 50}, {0, 100});
    EXPECT_FALSE(flat.xAt(10));
}

TEST_F(CurveEditorTest, PickTakesTheNearestPointAndTiesKeepTheLowerIndex) {
    const ChartProxy proxy(QRectF(40, 18, 450, 200), domain, {0, 100});
    const std::vector<CurvePoint> points{{40, 20}, {60, 40}, {80, 60}};
    const auto at = [&](double c, double p) {
        return QPointF(40 + *proxy.positionForX(c), 18 + *proxy.positionForY(p));
    };
    // (61, 41) is 5 points right and 2 up from point 1 at (60, 40).
    EXPECT_EQ(CurveEditor::pick(points, proxy, at(61, 41)), 1);
    // (50, 30) is 10 °C and 10 % from both points 0 and 1, 50 and 20 points each way; the tie goes
    // to index 0.
    EXPECT_EQ(CurveEditor::pick(points, proxy, at(50, 30)), 0) << "equal distance to 0 and 1";
    // There is no grab distance, so a pointer far outside still picks the nearest point, here the
    // last.
    EXPECT_EQ(CurveEditor::pick(points, proxy, QPointF(2000, -500)), 2) << "no grab distance";
    EXPECT_EQ(CurveEditor::pick({}, proxy, at(50, 30)), std::nullopt);
    EXPECT_EQ(CurveEditor::pick({{60, 40}}, proxy, QPointF(-999, -999)), 0);

    // A point the proxy cannot place is infinitely far; the first placeable one wins.
    const std::vector<CurvePoint> unplaceable{{std::nan(""), 20}, {90, 90}, {100, 90}};
    // The NaN point is skipped. From (20, 20), point 1 at (90, 90) is nearer than point 2 at (100,
    // 90), so 1 wins.
    EXPECT_EQ(CurveEditor::pick(unplaceable, proxy, at(20, 20)), 1);
}

// A dragged point keeps at least 1 °C from its neighbours, stays in the domain and stays within 0
// to 100 %. Halves are rounded away from zero, as the cases show.
TEST_F(CurveEditorTest, LimitsAndRoundingOfADraggedPoint) {
    const std::vector<CurvePoint> three{{50, 10}, {70, 50}, {90, 90}};
    const std::vector<CurvePoint> close{{60, 10}, {61, 20}, {61.5, 30}};
    const struct {
        const char* name;
        std::vector<CurvePoint> points;
        int index;
        double celsius, percent;
        CurvePoint result;
    } cases[] = {
        {"one point, beyond both ends", {{60, 40}}, 0, 15.2, 108, {20, 100}},
        {"one point, halves away from zero", {{60, 40}}, 0, 64.5, 39.5, {65, 40}},
        {"negative share", {{60, 40}}, 0, 109.6, -3, {110, 0}},
        {"middle, up to its neighbour", three, 1, 95, 50, {89, 50}},
        {"middle, down to its neighbour", three, 1, 30, 50, {51, 50}},
        {"first, down to the domain", three, 0, 3, 10, {20, 10}},
        {"last, up to the domain", three, 2, 200, 90, {110, 90}},
        {"neighbours closer than 2 °C", close, 1, 40, 20, {60.5, 20}},
    };
    // Each case computes the index's allowed temperatures, then the rounded and limited position.
    for (const auto& c : cases) {
        const auto limits = CurveEditor::limits(c.points, c.index, domain);
        EXPECT_EQ(CurveEditor::dragged(c.celsius, c.percent, limits), c.result) << c.name;
    }
    // 60 + 1 = 61 lies above 61.5 − 1 = 60.5. The crossed limits are kept as they are, and the
    // case above shows 40 ending at the upper 60.5, unrounded.
    EXPECT_EQ(CurveEditor::limits(close, 1, domain), (ClosedRange{61, 60.5}));
}

TEST_F(CurveEditorTest, DragMovesOnePointWithTwoWritesPerMovement) {
    Fixture f(curveOf({{50, 10}, {70, 50}, {90, 90}}));
    const auto start = f.location(70, 50);
    // The first movement picks point 1 and already writes twice; each later movement writes twice
    // more, so three give 6.
    f.editor.dragMoved(start);
    EXPECT_EQ(f.editor.dragging(), 1);
    EXPECT_EQ(f.writes, 2);
    // Passing close to another point keeps moving the picked one.
    f.editor.dragMoved(f.location(88.4, 90.2));
    // (88.4, 90.2) rounds to (88, 90). Point 1 is still the one dragged, although point 2 at (90,
    // 90) is now nearer.
    EXPECT_EQ(f.curve.points[1], (CurvePoint{88, 90}));
    EXPECT_EQ(f.curve.points[2], (CurvePoint{90, 90}));
    f.editor.dragMoved(f.location(95, 50));
    // 95 is held at 89, 1 °C below point 2.
    EXPECT_EQ(f.curve.points[1].celsius, 89);
    EXPECT_EQ(f.writes, 6);
    f.editor.dragEnded();
    EXPECT_EQ(f.editor.dragging(), std::nullopt);
}

TEST_F(CurveEditorTest, DragCases) {
    {
        Fixture f(curveOf({{60, 40}}));
        // The single point is held at the domain's low end and at 100 %.
        f.drag({{15.2, 108}});
        EXPECT_EQ(f.curve.points[0], (CurvePoint{20, 100}));
    }
    {
        // A press far from every point still takes the nearest one.
        Fixture f(curveOf({{40, 20}, {60, 40}, {80, 60}}));
        // The press at (105, 95) picks point 2 at (80, 60) as the nearest. The next movement puts
        // it at (104.2, 70.3), which rounds to (104, 70).
        f.drag({{105, 95}, {104.2, 70.3}});
        EXPECT_EQ(f.curve.points[2], (CurvePoint{104, 70}));
    }
    {
        Fixture f(curveOf({}));
        f.drag({{60, 40}});
        EXPECT_EQ(f.editor.dragging(), std::nullopt);
        EXPECT_EQ(f.writes, 0) << "an empty curve changes nothing";
    }
    {
        Fixture f(curveOf({{60, 40}}), false);
        f.drag({{70, 50}});
        EXPECT_EQ(f.writes, 0) << "not editable";
        EXPECT_EQ(f.curve.points[0], (CurvePoint{60, 40}));
    }
    {
        // No plot to convert in: every movement is ignored.
        Fixture f(curveOf({{60, 40}}));
        // A zero size leaves no plot frame, so location cannot be used and a raw point is sent
        // instead.
        f.editor.resize(0, 0);
        f.editor.dragMoved(QPointF(10, 10));
        EXPECT_EQ(f.writes, 0);
    }
}

TEST_F(CurveEditorTest, ACurveThatLosesItsPointDuringADragEndsTheDrag) {
    Fixture f(curveOf({{40, 20}, {60, 40}, {80, 60}}));
    f.editor.dragMoved(f.location(80, 60));
    ASSERT_EQ(f.editor.dragging(), 2);
    const int before = f.writes;
    // Removes the dragged point behind the editor's back. Index 2 is then out of range, so the
    // next movement ends the drag without writing.
    f.curve.points.pop_back();
    f.editor.dragMoved(f.location(85, 60));
    EXPECT_EQ(f.editor.dragging(), std::nullopt);
    EXPECT_EQ(f.writes, before) << "nothing written for an index that no longer exists";
    EXPECT_EQ(f.curve.points.size(), 2u);
}

TEST_F(CurveEditorTest, ReadoutTexts) {
    EXPECT_EQ(CurveEditor::readout(std::nullopt, true), L10n::text("curve.hintEdit"));
    EXPECT_EQ(CurveEditor::readout(std::nullopt, false), L10n::text("curve.hint"));
    // Without a share the readout hands the temperature to the system. 44.5 rounds to 45, and a
    // no-break space comes before °C.
    EXPECT_EQ(CurveEditor::readout(CurveEditor::Hover{44.5, std::nullopt}, true), "45\u00A0°C → macOS");
    // 64.4 rounds to 64 and 47.6 to 48, with plain spaces.
    EXPECT_EQ(CurveEditor::readout(CurveEditor::Hover{64.4, 47.6}, true), "64 °C → 48 %");
    // 71.5 rounds up to 72 and 71.4 down to 71.
    EXPECT_EQ(CurveEditor::nowText(71.5), "Now 72 °C");
    EXPECT_EQ(CurveEditor::nowText(71.4), "Now 71 °C");
    EXPECT_EQ(CurveEditor::xLabel(40), "40°");
    EXPECT_EQ(CurveEditor::yLabel(75), "75 %");
    const std::vector<double> ticks{20, 30, 40, 50, 60, 70, 80, 90, 100, 110};
    // One tick every 10 degrees from 20 to 110, both ends included.
    EXPECT_EQ(CurveEditor::xTicks(domain), ticks);
}

TEST_F(CurveEditorTest, HoverReadsTheCurveUnderThePointer) {
    Fixture f(curveOf({{40, 20}, {60, 40}, {80, 60}}));
    const auto hoverAt = [&](double celsius) {
        f.editor.hoverMoved(f.location(celsius, 50));
        return f.editor.hover();
    };
    EXPECT_EQ(hoverAt(30)->percent, std::nullopt) << "below the lowest point the system decides";
    // 50 °C is midway between 40 → 20 % and 60 → 40 %, so 30 %.
    EXPECT_NEAR(*hoverAt(50)->percent, 30, 1e-6);
    // Above the highest point its share of 60 % holds.
    EXPECT_NEAR(*hoverAt(100)->percent, 60, 1e-6);
    // The vertical position is irrelevant: hover keeps the pointer's temperature.
    EXPECT_NEAR(hoverAt(50.3)->celsius, 50.3, 1e-6) << "stored unrounded";
    f.editor.hoverMoved(std::nullopt);
    EXPECT_EQ(f.editor.hover(), std::nullopt);

    // With no points every temperature is left to the system, read here as 55.
    Fixture empty(curveOf({}), false);
    empty.editor.hoverMoved(empty.location(55, 50));
    EXPECT_EQ(CurveEditor::readout(empty.editor.hover(), false), "55\u00A0°C → macOS");
}

TEST_F(CurveEditorTest, MouseDragsThroughTheWidget) {
    Fixture f(curveOf({{40, 20}, {60, 40}}));
    kittest::render(f.editor, {520, 260});
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, f.editor.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&f.editor, &event);
    };
    // The press picks the nearest point, point 1. The move drags it to (70.2, 55.4), which rounds
    // to (70, 55). The release ends the drag but keeps a hover at the pointer.
    send(QEvent::MouseButtonPress, f.location(60, 40), Qt::LeftButton);
    EXPECT_EQ(f.editor.dragging(), 1) << "the drag starts on press";
    send(QEvent::MouseMove, f.location(70.2, 55.4), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, f.location(70.2, 55.4), Qt::NoButton);
    EXPECT_EQ(f.curve.points[1], (CurvePoint{70, 55}));
    EXPECT_EQ(f.editor.dragging(), std::nullopt);
    EXPECT_TRUE(f.editor.hover().has_value());
}

TEST_F(CurveEditorTest, EqualityIgnoresDomainAndViewState) {
    FanCurve curve = curveOf({{40, 20}, {60, 40}});
    // a and b differ only in domain, and b also has a hover; they still compare equal. Changing
    // current or editable makes them differ.
    CurveEditor a(Binding<FanCurve>::of(curve), 50.5, true, domain);
    CurveEditor b(Binding<FanCurve>::of(curve), 50.5, true, {0, 200});
    b.hoverMoved(QPointF(100, 100));
    EXPECT_TRUE(a == b);
    b.setCurrent(std::nullopt);
    EXPECT_FALSE(a == b);
    b.setCurrent(50.5);
    b.setEditable(false);
    EXPECT_FALSE(a == b);
}

TEST_F(CurveEditorTest, DraggedPointIsDrawnLargerInAccent2) {
    Fixture f(curveOf({{40, 20}, {80, 60}}));
    f.editor.dragMoved(f.location(80, 60));
    const QImage image = kittest::render(f.editor, {520, 260}, Appearance::light);
    // The dragged point is at (80, 60) and the still one at (40, 20), in widget coordinates.
    const QPointF dragged = f.location(80, 60);
    const QPointF still = f.location(40, 20);
    // 7 points from the centre: inside the 220-point mark (radius 8.4), outside the 130-point one (6.4).
    EXPECT_TRUE(kittest::near(image.pixelColor((dragged + QPointF(0, 7.5)).toPoint()),
                              kittest::palette(Palette::Field::accent2, Appearance::light), 12));
    // The still point's centre has the accent colour, but 7.5 points below it lies outside its
    // smaller mark.
    EXPECT_TRUE(kittest::near(image.pixelColor(still.toPoint()),
                              kittest::palette(Palette::Field::accent, Appearance::light), 12));
    EXPECT_FALSE(kittest::near(image.pixelColor((still + QPointF(0, 7.5)).toPoint()),
                               kittest::palette(Palette::Field::accent, Appearance::light), 12));
}

// An editor drawn from its kept layer gives the pixels of a new editor that draws its layer anew in the same
// state, through changes of the curve, the dragged point, the size, the pixel
// ratio and the appearance; the rule and the readout move without a new layer.
TEST_F(CurveEditorTest, TheCachedLayerDrawsWhatAFreshEditorDraws) {
    const FanCurve initial = curveOf({{45, 0}, {65, 40}, {85, 85}, {95, 100}});
    Fixture f(initial, true, 60);
    // Draws at an odd offset over a changing backdrop, so a layer that is off by a pixel or drawn
    // opaque shows in the comparison.
    const auto drawn = kittest::drawnOverBackdrop;
    // A new editor over a copy of the state of f, drawing its layer anew.
    const auto fresh = [&](qreal ratio, Appearance appearance, std::optional<double> current) {
        Fixture other(f.curve, true, current);
        // Without a kept layer the other editor redraws everything on each render, giving the
        // pixels the cached layer must match.
        other.editor.setLayerKept(false);
        other.editor.resize(f.editor.size());
        kit::setAppearance(&other.editor, appearance);
        // The drag is repeated by moving onto the dragged point's position, which picks that point
        // in the other editor.
        if (const auto dragged = f.editor.dragging()) {
            const CurvePoint& point = f.curve.points[static_cast<std::size_t>(*dragged)];
            other.editor.dragMoved(other.location(point.celsius, point.percent));
        }
        return drawn(other.editor, ratio);
    };
    kit::setAppearance(&f.editor, Appearance::dark);
    EXPECT_EQ(drawn(f.editor, 1), fresh(1, Appearance::dark, 60));
    // layerDraws counts layer redraws. It stays the same after setCurrent, which shows the rule is
    // painted over the kept layer.
    const int draws = f.editor.layerDraws();
    f.editor.setCurrent(72);
    EXPECT_EQ(drawn(f.editor, 1), fresh(1, Appearance::dark, 72)) << "the rule moved";
    EXPECT_EQ(f.editor.layerDraws(), draws) << "the rule is not in the layer";

    f.curve.points[1].percent = 55;  // changed behind the editor's back, as a binding may be
    EXPECT_EQ(drawn(f.editor, 1), fresh(1, Appearance::dark, 72)) << "another curve";
    f.editor.dragMoved(f.location(85, 85));
    f.editor.dragMoved(f.location(85, 70));
    ASSERT_EQ(f.editor.dragging(), 2);
    EXPECT_EQ(drawn(f.editor, 1), fresh(1, Appearance::dark, 72)) << "a point dragged";
    f.editor.dragEnded();
    // At ratio 2 the image has twice the logical size in pixels, so the layer must follow the new
    // ratio.
    EXPECT_EQ(drawn(f.editor, 2), fresh(2, Appearance::dark, 72)) << "the drag ended, another pixel ratio";
    f.editor.resize(600, 280);
    EXPECT_EQ(drawn(f.editor, 2), fresh(2, Appearance::dark, 72)) << "another size";
    kit::setAppearance(&f.editor, Appearance::light);
    EXPECT_EQ(drawn(f.editor, 2), fresh(2, Appearance::light, 72)) << "another appearance";
}

// The rule's annotation near either end of the scale stays whole inside the
// plot: nothing of it lies beside the plot, where it would be cut at the
// editor's edge; in the middle it is centred over the rule.
TEST_F(CurveEditorTest, TheNowLabelStaysWithinThePlot) {
    // The annotation is measured with another language's text. English is set again at the end for
    // the tests after it.
    L10n::set("ru");
    // 108 and 21 lie near the ends of the 20 to 110 scale, and 65 in the middle.
    for (const double current : {108.0, 21.0, 65.0}) {
        Fixture f(curveOf({{45, 0}, {95, 80}}), true, current);
        const QImage image = kittest::render(f.editor, {520, 260}, Appearance::light);
        const QRectF plot = *f.editor.proxy().plotFrame();
        // The band above the plot holds the annotation alone, but for the
        // top value label's upper half left of the plot (which ends 4 points
        // before it).
        int left = image.width();
        int right = -1;
        // Scans the band above the plot, starting 3 points left of it, so the value label ending 4
        // points before the plot stays out. Every pixel that is not transparent widens the span.
        for (int y = 0; y < static_cast<int>(plot.top()) - 1; ++y) {
            for (int x = static_cast<int>(plot.left()) - 3; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) == 0) continue;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        ASSERT_GE(right, 0) << current << ": an annotation is drawn";
        EXPECT_GE(left, std::floor(plot.left())) << current;
        EXPECT_LE(right, std::ceil(plot.right())) << current;
        if (current == 65.0) {
            const double rule = f.location(65, 0).x();
            // right is the last covered column, so the span's centre is (left + right + 1) / 2:
            // left 100 and right 140 give 120.5.
            EXPECT_NEAR((left + right + 1) / 2.0, rule, 2) << "centred over the rule";
        }
    }
    L10n::set("en");
}

}  // namespace
}  // namespace morvane
