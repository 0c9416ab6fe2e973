// What the overview costs to redraw with 600 points of history, with its
// history card and without it, measured as the "--bench" mode measures (CPU
// milliseconds per round of new data, without and with drawing into a
// bitmap). The difference is the chart's share. Run from the build folder:
// benchmarks/bench_overview.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/modes/Bench.h"
#include "MorvaneFanControl/screens/windows/MainView.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "Quellis/l10n/L10n.h"

namespace {

using namespace morvane;

ModeLines::Refresh measureOverview(bool withChart) {
    AppModel model(true);
    model.benchFill(600);
    MainView view(model, AppSection::overview);
    WindowAppearance::apply(&view, model);
    if (!withChart)
        if (auto* chart = view.findChild<QWidget*>("overview.history")) chart->parentWidget()->hide();
    return Bench::measure(
        view, [&model](int round) { model.benchTick(round); }, std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Fonts and texts from the built bundle.
    setenv("MORVANE_RESOURCES", MORVANE_BUNDLE_DIR "/Contents/Resources", 0);
    QApplication application(argc, argv);
    Theme::registerFonts();
    L10n::set("en");
    for (const bool withChart : {true, false}) {
        const ModeLines::Refresh refresh = measureOverview(withChart);
        std::printf("overview %s: %.1f ms CPU a round, %.1f ms with drawing into a bitmap\n",
                    withChart ? "with its chart" : "without its chart", refresh.update, refresh.drawn);
    }
    return 0;
}
