// The history chart's pure functions (thinning, domains, grids, series paths,
// pointer mapping, texts) and its drawing and hover handling.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "MorvaneFanControl/ui/charts/HistoryChart.h"
#include "tests/support/ManualClock.h"
#include "tests/ui/KitTestSupport.h"

namespace morvane {
namespace {

// Seconds after 1 January 2001 00:00:00 UTC, where thinning buckets are counted from.
Date ref(double seconds) {
    // Adds the 2001 offset to the given seconds and converts to Date's own tick with
    // duration_cast, which truncates toward zero. Whole seconds therefore arrive exactly, and the
    // EXPECT_EQs on dates rely on that.
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(978307200 + seconds)));
}

// The inverse of ref: whole-second dates come back as exact doubles, so they are compared with
// EXPECT_EQ rather than a tolerance.
double secondsOf(Date date) { return std::chrono::duration<double>(date.time_since_epoch()).count() - 978307200; }

// Leaves cpu and gpu at HistoryPoint's defaults; callers that need them set them afterwards.
HistoryPoint sample(double at, std::optional<double> hottest = std::nullopt, double rpm = 0) {
    HistoryPoint point;
    point.date = ref(at);
    point.hottest = hottest;
    point.rpm = rpm;
    return point;
}

// Samples 3 s apart, 0 to last, whose three series rise and fall at their own pace.
std::vector<HistoryPoint> waves(int last) {
    std::vector<HistoryPoint> points;
    for (int i = 0; i <= last; ++i) {
        // hottest and cpu carry the same sin(i/7) values. The three periods (7, 9 and 11 samples)
        // keep every series changing across the 3 s grid; for example, waves(200) spans 600 s.
        auto p = sample(3.0 * i, 50 + 10 * std::sin(i / 7.0), 2000 + 1500 * std::sin(i / 11.0));
        p.cpu = 50 + 10 * std::sin(i / 7.0);
        p.gpu = 45 - 5 * std::cos(i / 9.0);
        points.push_back(p);
    }
    return points;
}

// card filled with the card colour of appearance, at size.
void fillAsACard(QWidget& card, Appearance appearance, QSize size) {
    // Without auto-fill the card paints no Window colour, and the chart would be compared over
    // whatever the target already held instead of the card colour.
    card.setAutoFillBackground(true);
    QPalette colours = card.palette();
    colours.setColor(QPalette::Window, kittest::palette(Palette::Field::surface, appearance));
    card.setPalette(colours);
    card.resize(size);
}

// 16 December 2026, 12:00:00 UTC.
double utcNoon() {
    // Qt gives seconds since 1970; subtracting the offset puts the result on ref's 2001 scale, so
    // ref(utcNoon()) is that noon.
    return double(QDateTime(QDate(2026, 12, 16), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch()) - 978307200;
}

class HistoryChartTest : public ::testing::Test {
protected:
    // Each test starts from the bundled kit and the morvane theme, so a test that switches theme
    // cannot leak into the next one.
    void SetUp() override {
        kittest::useBundle();
        Theme::setCurrent(AppTheme::morvane);
    }
};

TEST_F(HistoryChartTest, ThinKeepsTheLastSampleOfEachBucketWithinTheWindow) {
    // One sample a second, newest at 3698 s: its bucket (3696...3698) is still filling.
    std::vector<HistoryPoint> points;
    // 699 samples, one per second, from 3000 to 3698 inclusive.
    for (int t = 3000; t <= 3698; ++t) points.push_back(sample(t));
    // 600 s over 200 buckets makes 3 s buckets counted from zero. 3696 = 1232 × 3 starts the
    // newest bucket, so that bucket is dropped. The last kept sample, 3695, closes bucket
    // 3693...3695. The first, 3098, closes bucket 3096...3098, which ends exactly 600 s before
    // 3698. (3693 − 3096) / 3 + 1 = 200 buckets.
    const auto thinned = history::thin(points, 600, 200);
    ASSERT_EQ(thinned.size(), 200u);
    EXPECT_EQ(secondsOf(thinned.front().date), 3098) << "nothing older than 600 s before the newest";
    EXPECT_EQ(secondsOf(thinned.back().date), 3695) << "the newest bucket is not shown";
    for (std::size_t i = 1; i < thinned.size(); ++i) {
        // Each kept sample is the last of its bucket, so neighbours sit exactly one bucket width,
        // 3 s, apart.
        ASSERT_EQ(secondsOf(thinned[i].date) - secondsOf(thinned[i - 1].date), 3) << i;
    }
}

TEST_F(HistoryChartTest, ThinOfTinyHistories) {
    EXPECT_TRUE(history::thin({}, 600, 200).empty());
    // With zero buckets the input comes back unchanged, here both samples.
    EXPECT_EQ(history::thin({sample(3000), sample(3001)}, 600, 0).size(), 2u) << "no buckets: nothing thinned";
    // A lone sample is kept although its bucket is the newest, still-filling one.
    const auto one = history::thin({sample(3000, 50)}, 600, 200);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], sample(3000, 50));
    // 3000, 3001 and 3002 share the bucket starting at 3000, a multiple of 3. With no older
    // bucket, that bucket's last sample, with its value 70, remains.
    const auto newestOnly = history::thin({sample(3000), sample(3001), sample(3002, 70)}, 600, 200);
    ASSERT_EQ(newestOnly.size(), 1u);
    EXPECT_EQ(newestOnly[0], sample(3002, 70));
}

TEST_F(HistoryChartTest, TimeDomainSpansAtLeastAMinute) {
    const Date now = ref(5000);
    // With no samples the domain is the minute ending at now. Two samples 10 s apart widen
    // backward to 60 s ending at the last sample, 50...110, ignoring now. A 600 s history is used
    // as it is.
    EXPECT_EQ(history::timeDomain({}, now), (history::TimeDomain{ref(4940), now}));
    EXPECT_EQ(history::timeDomain({sample(100), sample(110)}, now), (history::TimeDomain{ref(50), ref(110)}));
    EXPECT_EQ(history::timeDomain({sample(100), sample(700)}, now), (history::TimeDomain{ref(100), ref(700)}));
}

TEST_F(HistoryChartTest, TemperatureDomainWidensOnlyBeyondTheDefault) {
    // The cases fit a default of 25...85 that moves only when a value plus or minus 5 passes it,
    // rounded outward. 29 gives 24 and 93 gives 98, while 80.5 gives 86 and 30.5 leaves 25.
    // Missing values are skipped.
    const struct {
        std::vector<std::optional<double>> hottest;
        ClosedRange domain;
    } cases[] = {
        {{}, {25, 85}},       {{std::nullopt, std::nullopt}, {25, 85}}, {{29, 60, 93}, {24, 98}},
        {{30, 80}, {25, 85}}, {{30.5, std::nullopt, 80.5}, {25, 86}},
    };
    for (const auto& c : cases) {
        std::vector<HistoryPoint> points;
        // Only hottest varies between cases; cpu and gpu keep their defaults.
        for (std::size_t i = 0; i < c.hottest.size(); ++i) points.push_back(sample(double(i), c.hottest[i]));
        EXPECT_EQ(history::temperatureDomain(points), c.domain) << c.domain.lower << "..." << c.domain.upper;
    }
}

TEST_F(HistoryChartTest, RpmDomainAndValueGrid) {
    // 0...7000 holds until the fastest sample needs more. 6000 still fits, while 8000 gives an
    // upper bound of 8800, 10 % above it.
    EXPECT_EQ(history::rpmDomain({}), (ClosedRange{0, 7000}));
    EXPECT_EQ(history::rpmDomain({sample(0, {}, 6000)}), (ClosedRange{0, 7000}));
    const auto wide = history::rpmDomain({sample(0, {}, 2000), sample(1, {}, 8000)});
    EXPECT_DOUBLE_EQ(wide.upper, 8800);

    // Grid values fall on round steps inside the domain only. 25...85 and 24...98 both get 40, 60
    // and 80, because 20 and 100 lie outside. 0...7000 steps by 2000, 0...8800 by 5000 and 0...1
    // by 0.5. An empty or inverted domain gets no lines.
    const struct {
        ClosedRange domain;
        std::vector<double> ticks;
    } cases[] = {
        {{25, 85}, {40, 60, 80}}, {{24, 98}, {40, 60, 80}}, {{0, 7000}, {0, 2000, 4000, 6000}},
        {{0, 8800}, {0, 5000}},   {{0, 1}, {0, 0.5, 1}},    {{50, 50}, {}},
        {{60, 50}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(history::ticks(c.domain), c.ticks) << c.domain.lower << "..." << c.domain.upper;
    }
}

TEST_F(HistoryChartTest, MinuteTicksFallOnEvenWallClockMinutesAfterTheStart) {
    const QTimeZone utc = QTimeZone::utc();
    const double noon = utcNoon();
    // A six-minute span starting at 12:00 UTC.
    const auto ticks = history::minuteTicks({ref(noon), ref(noon + 360)}, utc);
    // Ticks land on even minutes strictly after the start: 12:02, 12:04 and the end itself, 12:06.
    // 12:00, the start, gets none.
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(secondsOf(ticks[0]), noon + 120);
    EXPECT_EQ(secondsOf(ticks[1]), noon + 240);
    EXPECT_EQ(secondsOf(ticks[2]), noon + 360);
    // 12:00:30...12:01:30 contains no even minute, so there are no ticks.
    EXPECT_TRUE(history::minuteTicks({ref(noon + 30), ref(noon + 90)}, utc).empty());

    // A zone 5:45 ahead: its even minutes are odd minutes in UTC.
    const QTimeZone kathmandu("Asia/Kathmandu");
    // Without zone data the rest is skipped instead of failing on an invalid zone.
    if (!kathmandu.isValid()) GTEST_SKIP() << "no time-zone data";
    // Noon UTC is 17:45 there, so the first even local minute, 17:46, comes 60 s after the start.
    const auto shifted = history::minuteTicks({ref(noon), ref(noon + 360)}, kathmandu);
    ASSERT_EQ(shifted.size(), 3u);
    EXPECT_EQ(secondsOf(shifted[0]), noon + 60);
}

TEST_F(HistoryChartTest, TimeLabelsStayWithinThePlot) {
    const QRectF plot(38, 4, 300, 100);
    // The plot runs from x 38 to 338, and labels are 40 wide. x 188 centres at 168. x 330 would
    // centre at 310 and end at 350, so it moves to 298 to end at 338. x 40 would start at 20, so
    // it moves to 38. x 59 centres at 39, just inside.
    struct Case {
        double x, left;
    };
    // Centred under its line where it has room; at an edge, moved inward to end there.
    for (const Case c : {Case{188, 168}, Case{338, 298}, Case{330, 298}, Case{40, 38}, Case{58, 38}, Case{59, 39}})
        EXPECT_DOUBLE_EQ(history::timeLabelLeft(c.x, 40, plot), c.left) << c.x;
}

TEST_F(HistoryChartTest, NearestSampleUnderThePointer) {
    const std::vector<HistoryPoint> points{sample(0), sample(10), sample(20)};
    const history::TimeDomain span{ref(0), ref(20)};
    // Plot 200 wide after the 38 points of labels: 10 points per second.
    const double width = 238;
    // 38 + 50 is t = 5 s, exactly between the samples at 0 and 10.
    EXPECT_EQ(history::nearest(points, span, 38 + 50, width), 1) << "halfway goes to the later sample";
    EXPECT_EQ(history::nearest(points, span, 38 + 49, width), 0);
    // 38 + 151 is 15.1 s, just past the midpoint of 10 and 20.
    EXPECT_EQ(history::nearest(points, span, 38 + 151, width), 2);
    EXPECT_EQ(history::nearest(points, span, 0, width), 0) << "left of the plot";
    EXPECT_EQ(history::nearest(points, span, 900, width), 2) << "right of the plot";
    // A lone sample is the nearest at any x.
    EXPECT_EQ(history::nearest({sample(5)}, span, 200, width), 0);
    // With no samples there is nothing to hover, so nullopt comes back instead of an index.
    EXPECT_EQ(history::nearest({}, span, 100, width), std::nullopt);
}

TEST_F(HistoryChartTest, CurveBreaksAtMissingValuesAndRunsThroughMidpoints) {
    // Identity mappings: x is seconds from the 2001 reference and y is the value itself, so path
    // coordinates can be read straight off the samples.
    const auto x = [](Date date) { return secondsOf(date); };
    const auto y = [](double value) { return value; };
    const auto cpu = [](const HistoryPoint& p) { return p.cpu; };
    // Counts moveTo elements; each run of present values starts one subpath.
    const auto subpaths = [](const QPainterPath& path) {
        int moves = 0;
        for (int i = 0; i < path.elementCount(); ++i) moves += path.elementAt(i).isMoveTo();
        return moves;
    };
    // Samples are 10 s apart, so sample i sits at x = 10 i.
    const auto withCpu = [](std::vector<std::optional<double>> values) {
        std::vector<HistoryPoint> points;
        for (std::size_t i = 0; i < values.size(); ++i) {
            points.push_back(sample(10.0 * double(i)));
            points.back().cpu = values[i];
        }
        return points;
    };

    // The missing third value splits the values into the runs 60, 61 and 63, 64.
    EXPECT_EQ(subpaths(history::curve(withCpu({60, 61, std::nullopt, 63, 64}), x, y, cpu)), 2);
    // Leading and trailing gaps add no subpath: 61 and 62 form the single run.
    EXPECT_EQ(subpaths(history::curve(withCpu({std::nullopt, 61, 62, std::nullopt}), x, y, cpu)), 1);
    EXPECT_TRUE(history::curve(withCpu({std::nullopt, std::nullopt}), x, y, cpu).isEmpty());

    // A one-sample run gives only a moveTo, which draws nothing.
    const auto one = history::curve(withCpu({60}), x, y, cpu);
    EXPECT_EQ(one.elementCount(), 1) << "one sample: a move and nothing drawn";
    const auto two = history::curve(withCpu({60, 70}), x, y, cpu);
    ASSERT_EQ(two.elementCount(), 2);
    EXPECT_TRUE(two.elementAt(1).isLineTo());

    // Three samples: a curve to the midpoint of the last two, pulled by the middle one, then a line.
    const auto three = history::curve(withCpu({0, 10, 0}), x, y, cpu);
    // A move, a cubic curve (QPainterPath stores it as three elements, the last being its end
    // point) and a line make five elements.
    ASSERT_EQ(three.elementCount(), 5);
    // (15, 5) is the midpoint of (10, 10) and (20, 0).
    EXPECT_EQ(QPointF(three.elementAt(3)), QPointF(15, 5));
    EXPECT_TRUE(three.elementAt(4).isLineTo());
    EXPECT_EQ(QPointF(three.elementAt(4)), QPointF(20, 0));
}

TEST_F(HistoryChartTest, ChartsEqualByCountFirstAndLast) {
    // The cases show that only the count and the first and last samples are compared. A changed
    // hottest in the middle sample is not seen; a changed rpm in the last sample, or a different
    // count, is.
    const std::vector<HistoryPoint> a{sample(0, 50), sample(1, 51), sample(2, 52)};
    auto middle = a;
    middle[1].hottest = 99;
    auto last = a;
    last[2].rpm = 1;
    EXPECT_TRUE(history::same(a, middle));
    EXPECT_FALSE(history::same(a, last));
    EXPECT_FALSE(history::same(a, {a[0], a[2]}));
    EXPECT_TRUE(history::same({}, {}));
}

TEST_F(HistoryChartTest, TooltipReadsTimeTemperaturesAndSpeed) {
    // 1 h 4 min 5 s after noon UTC is 13:04:05, which an English 12-hour clock shows as 1:04:05
    // PM.
    HistoryPoint point = sample(utcNoon() + 3600 + 4 * 60 + 5);
    point.cpu = 61.25;
    point.rpm = 2316.5;
    const std::string text = history::tooltip(point, QTimeZone::utc());
    // rfind from position 0 matches only at the start of the text.
    EXPECT_EQ(text.rfind("1:04:05", 0), 0u) << "hours, minutes and seconds first: " << text;
    EXPECT_NE(text.find("PM"), std::string::npos) << "English uses a 12-hour clock: " << text;
    // The missing GPU value reads as a dash. rpm 2316.5 is rounded to a whole 2317 and joined to
    // its unit by a no-break space.
    EXPECT_NE(text.find("  CPU 61.2 °C  GPU -  2317\u00A0rpm"), std::string::npos) << text;
}

// The announced value is in the system's zone as the last paint found it:
// a new zone shows with the next paint, and the next history keeps it.
TEST_F(HistoryChartTest, TheDescriptionFollowsTheSystemsZoneFromPaintToPaint) {
    // The skip comes before TZ is touched, so a skipped run leaves the environment as it was.
    if (!QTimeZone("Asia/Kathmandu").isValid()) GTEST_SKIP() << "no time-zone data";
    // Both the value and whether TZ was set at all are kept, so an unset TZ is unset again at the
    // end instead of being left empty.
    const QByteArray savedZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "UTC");
    HistoryPoint point = sample(utcNoon() + 3600 + 4 * 60 + 5);
    point.rpm = 2000;
    // Built while TZ is UTC, so its first description reads 13:04:05 as 1:04:05.
    HistoryChart chart({point});
    const auto startsWith = [&chart](const char* time) {
        return chart.accessibleDescription().startsWith(QLatin1String(time));
    };
    EXPECT_TRUE(startsWith("1:04:05")) << chart.accessibleDescription().toStdString();

    // 5:45 ahead of UTC.
    qputenv("TZ", "Asia/Kathmandu");
    // The paint picks up the new zone: 13:04:05 UTC plus 5:45 is 18:49:05, shown as 6:49:05.
    kittest::render(chart, QSize(400, chart.sizeHint().height()));
    EXPECT_TRUE(startsWith("6:49:05")) << chart.accessibleDescription().toStdString();
    point.date += std::chrono::seconds(60);
    // New points without a paint still use the zone the last paint found, so a minute later reads
    // 6:50:05.
    chart.setPoints({point});
    EXPECT_TRUE(startsWith("6:50:05")) << chart.accessibleDescription().toStdString();

    // A failing EXPECT does not return, so TZ is put back on every path past the skip.
    if (hadZone) {
        qputenv("TZ", savedZone);
    } else {
        qunsetenv("TZ");
    }
}

TEST_F(HistoryChartTest, AMissingCpuValueLeavesAGapInTheCpuLineOnly) {
    std::vector<HistoryPoint> points;
    for (int i = 0; i <= 6; ++i) {
        // Seven samples 10 s apart, with hottest fixed at 60.
        auto p = sample(10.0 * i, 60);
        // Only the sample at 30 s lacks a CPU value; GPU stays at 40 throughout.
        p.cpu = i == 3 ? std::nullopt : std::optional(60.0);
        p.gpu = 40;
        points.push_back(p);
    }
    // The clock stands at the newest sample, so the chart and the domain rebuilt below agree on
    // now.
    testsupport::ManualClock clock{points.back().date};
    HistoryChart chart(points, clock);
    const QImage image = kittest::render(chart, {638, chart.sizeHint().height()});
    // Rebuilds the temperature plot's mapping from the same frame size and domains, to find where
    // a given time and value land in the image.
    const auto plot = history::plot(chart.plotFrame(HistoryChart::Kind::temperature).size(),
                                    history::temperatureDomain(points), history::timeDomain(points, clock.now()));
    const auto at = [&](double seconds, double value) {
        return image.pixelColor(QPointF(plot.x(ref(seconds)), plot.y(value)).toPoint());
    };
    const QColor hot = kittest::palette(Palette::Field::heatHot, Appearance::dark);
    const QColor cool = kittest::palette(Palette::Field::heatCool, Appearance::dark);
    // The CPU value 60 at 10 s shows the hot colour, within 30.
    EXPECT_TRUE(kittest::near(at(10, 60), hot, 30));
    // The looser tolerance of 60 makes even a faint trace of the hot colour at 30 s fail.
    EXPECT_FALSE(kittest::near(at(30, 60), hot, 60)) << "no stroke across the missing sample";
    // The GPU value at 30 s is present, so the cool line passes there. The message prints
    // neighbouring pixels to help place a near miss.
    EXPECT_TRUE(kittest::near(at(30, 40), cool, 30))
        << "the GPU line goes on " << at(30, 40).name().toStdString() << " " << cool.name().toStdString() << " "
        << at(10, 40).name().toStdString() << " " << at(30, 41).name().toStdString() << " "
        << at(30, 39).name().toStdString();
}

TEST_F(HistoryChartTest, HoverFollowsThePointerOverThePlots) {
    const std::vector<HistoryPoint> points{sample(0), sample(30), sample(60)};
    // With the clock at the newest sample, the time span is 0...60 s.
    testsupport::ManualClock clock{ref(60)};
    HistoryChart chart(points, clock);
    kittest::render(chart, {638, chart.sizeHint().height()});
    const auto move = [&](QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &event);
    };
    const double rpmTop = chart.plotFrame(HistoryChart::Kind::rpm).top();
    // Near the right end of the upper plot: the sample at 60 s, index 2.
    move({38 + 590, 50});
    EXPECT_EQ(chart.hovered(), 2);
    // Halfway across, in the fan-speed plot: the sample at 30 s, index 1.
    move({38 + 290, rpmTop + 40});
    EXPECT_EQ(chart.hovered(), 1) << "the fan-speed plot shares the hovered sample";
    // 2 points above the bottom edge lies in the legend row, which clears the hover.
    move({100, chart.height() - 2.0});
    EXPECT_EQ(chart.hovered(), std::nullopt) << "the legend row is not a plot";

    move({38 + 590, 50});
    // Fewer points leave the index at 2; hoveredPoint checks it against the single sample and
    // finds nothing.
    chart.setPoints({sample(0)});
    EXPECT_EQ(chart.hovered(), 2);
    EXPECT_EQ(chart.hoveredPoint(), std::nullopt) << "an index past the end shows no sample";
}

// A chart drawn from its kept layer gives the pixels of a new chart that draws
// its layer anew on every paint, with the same history, size, pixel ratio,
// appearance and language, through every change.
TEST_F(HistoryChartTest, TheCachedLayerDrawsWhatAFreshChartDraws) {
    // 41 samples 3 s apart, 120 s in all, with every series rising or falling steadily.
    std::vector<HistoryPoint> points;
    for (int i = 0; i <= 40; ++i) {
        auto p = sample(3.0 * i, 50 + 0.5 * i, 2000 + 40.0 * i);
        p.cpu = 50 + 0.5 * i;
        p.gpu = 45 - 0.2 * i;
        points.push_back(p);
    }
    testsupport::ManualClock clock{points.back().date};
    // A clockless chart serves only to take the height hint.
    const QSize size(638, HistoryChart(points).sizeHint().height());
    const auto drawn = kittest::drawnOverBackdrop;
    // A new chart that draws its layer anew.
    const auto fresh = [&](const std::vector<HistoryPoint>& shown, Appearance appearance, qreal ratio, QSize at = {}) {
        HistoryChart chart(shown, clock);
        chart.setLayerKept(false);
        kit::setAppearance(&chart, appearance);
        chart.resize(at.isValid() ? at : size);
        return drawn(chart, ratio);
    };

    HistoryChart chart(points, clock);
    kittest::render(chart, size);
    EXPECT_EQ(drawn(chart, 1), fresh(points, Appearance::dark, 1));
    // layerDraws counts how often the layer was drawn; a second paint with nothing changed must
    // not raise it.
    const int draws = chart.layerDraws();
    drawn(chart, 1);
    EXPECT_EQ(chart.layerDraws(), draws) << "nothing changed: the layer is drawn again as it was";

    // The same span (so the same grid), other values.
    std::vector<HistoryPoint> later = points;
    // The last sample changes too, so same tells the new history apart from the old one.
    later[20].cpu = 75;
    later.back().rpm = 6500;
    chart.setPoints(later);
    EXPECT_EQ(drawn(chart, 1), fresh(later, Appearance::dark, 1)) << "a new history";
    EXPECT_EQ(drawn(chart, 2), fresh(later, Appearance::dark, 2)) << "another pixel ratio";
    // 90 points wider changes the plot's x mapping, so the layer cannot be reused as it was.
    chart.resize(size + QSize(90, 0));
    EXPECT_EQ(drawn(chart, 2), fresh(later, Appearance::dark, 2, size + QSize(90, 0))) << "another width";
    chart.resize(size);
    kit::setAppearance(&chart, Appearance::light);
    EXPECT_EQ(drawn(chart, 2), fresh(later, Appearance::light, 2)) << "another appearance";

    // German switches the time format. English is restored before the comparison, so a failure
    // does not leave later tests in German.
    L10n::set("de");
    const QImage german = drawn(chart, 2);
    const QImage germanFresh = fresh(later, Appearance::light, 2);
    L10n::set("en");
    EXPECT_EQ(german, germanFresh) << "another language (another time format)";

    // Hover lines and the value are drawn over the layer, which stays as it is.
    drawn(chart, 2);
    const int before = chart.layerDraws();
    // A pointer move at (300, 60), over the upper plot.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 60), chart.mapToGlobal(QPointF(300, 60)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &move);
    const QImage hovered = drawn(chart, 2);
    EXPECT_EQ(chart.layerDraws(), before);
    EXPECT_NE(hovered, fresh(later, Appearance::light, 2));
    // A chart that draws anew and is given the same move serves as the reference for the hovered
    // image.
    HistoryChart straight(later, clock);
    straight.setLayerKept(false);
    kit::setAppearance(&straight, Appearance::light);
    straight.resize(size);
    QApplication::sendEvent(&straight, &move);
    EXPECT_EQ(hovered, drawn(straight, 2)) << "hovered";
    // Leave clears the hover while the layer stays kept.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart, &leave);
    EXPECT_EQ(drawn(chart, 2), fresh(later, Appearance::light, 2)) << "the hover is gone with the pointer";
}

// The kept layer gives the pixels of a layer drawn anew wherever the chart
// sits on a card: any theme's colours, either kind of target, either pixel
// ratio, any place; and it draws nothing outside what the painter may draw on.
TEST_F(HistoryChartTest, TheKeptLayerGivesTheFreshPixelsOnACard) {
    const std::vector<HistoryPoint> points = waves(200);
    testsupport::ManualClock clock{points.back().date};
    // Three themes, two formats, two pixel ratios and two offsets make 24 comparisons.
    for (const AppTheme theme : {AppTheme::morvane, AppTheme::graphite, AppTheme::ocean}) {
        Theme::setCurrent(theme);
        QWidget card;
        fillAsACard(card, Appearance::light, QSize(860, 330));
        HistoryChart chart(points, clock, &card);
        kit::setAppearance(&chart, Appearance::light);
        for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            for (const qreal ratio : {1.0, 2.0}) {
                for (const QPoint at : {QPoint(22, 17), QPoint(31, 48)}) {
                    // A new place on the card each round lays the layer over other card pixels.
                    chart.setGeometry(QRect(at, QSize(799, chart.sizeHint().height())));
                    const auto drawn = [&](bool kept) {
                        chart.setLayerKept(kept);
                        // The image is the card's size times the ratio in device pixels; setting
                        // the ratio lets the card render at its logical size.
                        QImage image(card.size() * ratio, format);
                        image.setDevicePixelRatio(ratio);
                        card.render(&image);
                        return image;
                    };
                    // Both calls render the whole card, comparing a kept layer with one drawn
                    // anew.
                    EXPECT_EQ(drawn(true), drawn(false))
                        << theme.id() << " " << format << " " << ratio << " at " << at.x() << "," << at.y();
                }
            }
        }
        // Drawn into part of the card only: the rest keeps what it had.
        QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
        // Magenta marks pixels that nothing has painted.
        image.fill(Qt::magenta);
        chart.setLayerKept(true);
        const QRect part(0, 0, 300, card.height());
        // Only the left 300 points are rendered. The chart starts at x 31, so the region covers
        // part of it, while the probes at x 320, 400 and 700 lie outside and must stay magenta.
        card.render(&image, QPoint(), QRegion(part));
        for (const QPoint probe : {QPoint(400, 60), QPoint(700, 200), QPoint(320, 150)})
            EXPECT_EQ(image.pixelColor(probe), QColor(Qt::magenta)) << probe.x() << "," << probe.y();
    }
    // Restores the default theme, which SetUp also sets.
    Theme::setCurrent(AppTheme::morvane);
}

// A window's backing store (32-bit RGB) and an image rendered into
// (premultiplied ARGB) in turn, after a new history: the second uses the
// layer drawn for the first, whatever lies beneath (the layer holds nothing of
// it), and shows what drawing anew shows either way.
TEST_F(HistoryChartTest, BothKindsOfTargetShareOneLayerOverAnyPixels) {
    std::vector<HistoryPoint> points = waves(120);
    testsupport::ManualClock clock{points.back().date};
    QWidget card;
    fillAsACard(card, Appearance::dark, QSize(700, 300));
    HistoryChart chart(points, clock, &card);
    chart.setGeometry(QRect(QPoint(21, 17), QSize(640, chart.sizeHint().height())));
    // kept switches the layer on or off for this draw. clear renders the chart alone at its card
    // offset into a transparent image, so there is no card colour beneath it. Otherwise the whole
    // card renders with the chart on it.
    const auto drawn = [&](QImage::Format format, bool kept, bool clear = false) {
        chart.setLayerKept(kept);
        QImage image(card.size(), format);
        image.fill(Qt::transparent);
        if (clear) {
            chart.render(&image, QPoint(21, 17), QRegion(), QWidget::DrawChildren);
        } else {
            card.render(&image);
        }
        return image;
    };
    const QImage::Format rgb = QImage::Format_RGB32;
    const QImage::Format argb = QImage::Format_ARGB32_Premultiplied;
    // Drawing both formats once first means every round starts with a layer already drawn.
    drawn(rgb, true);
    drawn(argb, true);
    for (int round = 1; round <= 2; ++round) {
        // A new rpm for the last sample makes each round's history new, so the first draw of the
        // round redraws the layer.
        points.back().rpm += 300;
        chart.setPoints(points);
        // Round 2 swaps the order, so each format is once the one that draws and once the one that
        // reuses.
        const QImage::Format first = round == 1 ? rgb : argb;
        const QImage::Format second = round == 1 ? argb : rgb;
        const QImage firstKept = drawn(first, true);
        const int draws = chart.layerDraws();
        const QImage secondKept = drawn(second, true);
        EXPECT_EQ(chart.layerDraws(), draws) << "taken from the first, round " << round;
        // drawn(first, false) turns keeping off; the next kept call turns it back on.
        EXPECT_EQ(firstKept, drawn(first, false)) << round;
        EXPECT_EQ(secondKept, drawn(second, false)) << round;
    }
    // Over a transparent image the pixels beneath differ from the card's.
    points.back().rpm += 300;
    chart.setPoints(points);
    // Draws the layer for the new history over the card's pixels first.
    drawn(rgb, true);
    const int draws = chart.layerDraws();
    // Then reuses that layer over transparent pixels instead of the card.
    const QImage overTransparent = drawn(argb, true, true);
    EXPECT_EQ(chart.layerDraws(), draws) << "the same layer over other pixels";
    EXPECT_EQ(overTransparent, drawn(argb, false, true));
}

}  // namespace
}  // namespace morvane
