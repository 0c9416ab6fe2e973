// Painting the two charts offscreen: a history chart of 200 thinned samples at
// 1100 points wide (unchanged, and with a new history each paint), and a
// curve editor of a full curve with its rule. Run from the build folder:
// benchmarks/bench_charts (ms per paint).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/ui/charts/CurveEditor.h"
#include "MorvaneFanControl/ui/charts/HistoryChart.h"
#include "MorvaneFanControl/ui/charts/ShownHistory.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "Quellis/l10n/L10n.h"

namespace {

using namespace morvane;

void paint(QWidget& widget, QImage& image) {
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    benchmark::DoNotOptimize(image.constBits());
}

// 600 samples a second apart.
std::vector<HistoryPoint> samples(double phase = 0) {
    std::vector<HistoryPoint> samples;
    const Date start = std::chrono::system_clock::now() - std::chrono::seconds(600);
    for (int i = 0; i < 600; ++i) {
        HistoryPoint point;
        point.date = start + std::chrono::seconds(i);
        point.cpu = 55 + 15 * std::sin(i / 40.0 + phase);
        point.gpu = 48 + 10 * std::cos(i / 55.0 + phase);
        point.hottest = std::max(*point.cpu, *point.gpu);
        point.rpm = 2400 + 900 * std::sin(i / 70.0 + phase);
        samples.push_back(point);
    }
    return samples;
}

// A repaint of an unchanged history (the pointer moved, a window above went away).
void HistoryChartPaint(benchmark::State& state) {
    // Thinned as the overview does.
    HistoryChart chart(ShownHistory::of(samples()));
    kit::setAppearance(&chart, Appearance::dark);
    chart.resize(1100, chart.sizeHint().height());
    QImage image(chart.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) paint(chart, image);
    state.counters["points"] = static_cast<double>(chart.points().size());
}
BENCHMARK(HistoryChartPaint)->Unit(benchmark::kMillisecond);

// A paint after a new history, as on most ticks of the overview: the lines are drawn anew.
void HistoryChartNewHistory(benchmark::State& state) {
    const std::vector<HistoryPoint> histories[] = {ShownHistory::of(samples()), ShownHistory::of(samples(0.5))};
    HistoryChart chart(histories[0]);
    kit::setAppearance(&chart, Appearance::dark);
    chart.resize(1100, chart.sizeHint().height());
    QImage image(chart.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    std::size_t round = 0;
    for (auto _ : state) {
        chart.setPoints(histories[++round % 2]);
        paint(chart, image);
    }
}
BENCHMARK(HistoryChartNewHistory)->Unit(benchmark::kMillisecond);

void CurveEditorPaint(benchmark::State& state) {
    FanCurve curve(SensorGroup::hottest, {{45, 0}, {55, 20}, {65, 40}, {75, 65}, {85, 85}, {95, 100}}, 3);
    CurveEditor editor(Binding<FanCurve>::of(curve), 71.5, true, {20, 110});
    kit::setAppearance(&editor, Appearance::dark);
    editor.resize(720, 260);
    editor.hoverMoved(QPointF(300, 100));
    QImage image(editor.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) paint(editor, image);
}
BENCHMARK(CurveEditorPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Fonts and texts from the built bundle.
    setenv("MORVANE_RESOURCES", MORVANE_BUNDLE_DIR "/Contents/Resources", 0);
    QApplication application(argc, argv);
    Theme::registerFonts();
    L10n::set("en");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
