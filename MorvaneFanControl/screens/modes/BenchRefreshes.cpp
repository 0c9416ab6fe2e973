/*
 * Builds the redraw benchmarks on a preview model filled with 600 history points. refreshes
 * measures three things: a fresh overview with the model ticking each round, another with no
 * ticks, and the history chart by itself. It then prints two lines. loop keeps a ticking overview
 * updating until loopEnd's instant. Each overview is a temporary that lives only through its
 * measure call.
 */
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/modes/Bench.h"
#include "MorvaneFanControl/screens/windows/MainView.h"
#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "MorvaneFanControl/ui/charts/HistoryChart.h"
#include "MorvaneFanControl/ui/charts/ShownHistory.h"

namespace morvane::Bench {
namespace {

constexpr std::int64_t historyPoints = 600;

// The history chart alone, as the overview shows it, padded 22 points.
class ChartOnly : public QWidget {
public:
    explicit ChartOnly(AppModel& model) : model_(model) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(22, 22, 22, 22);
        chart_ = new HistoryChart(thinned());
        layout->addWidget(chart_);
        // Each model change hands the chart the points ShownHistory::of derives from the new
        // history.
        connect(&model_, &AppModel::changed, this, [this] { chart_->setPoints(thinned()); });
    }

private:
    std::vector<HistoryPoint> thinned() const { return ShownHistory::of(model_.history()); }

    AppModel& model_;
    HistoryChart* chart_;
};

std::unique_ptr<AppModel> filledPreview() {
    auto model = std::make_unique<AppModel>(true);
    model->benchFill(historyPoints);
    return model;
}

std::unique_ptr<QWidget> overview(AppModel& model) {
    auto view = std::make_unique<MainView>(model, AppSection::overview);
    WindowAppearance::apply(view.get(), model);
    return view;
}

std::function<void(int)> ticking(AppModel& model) {
    // The model is captured by reference and must outlive the returned function.
    return [&model](int round) { model.benchTick(round); };
}

}  // namespace

Date loopEnd(Date now, double seconds) {
    // A comparison with NaN is false, so NaN, zero and negative spans all end at now.
    if (!(seconds > 0)) return now;  // also NaN
    // What is left of the clock's range from now, in seconds: a larger span
    // (1e10 s, or infinity for "1e999") runs until the clock's last instant.
    const double left = std::chrono::duration<double>(Date::max() - now).count();
    // Checked before the conversion so a huge or infinite span never overflows the clock's
    // duration; 2.5 s from now gives now plus 2.5 s.
    if (seconds >= left) return Date::max();
    return now + std::chrono::duration_cast<Date::duration>(Seconds(seconds));
}

void refreshes() {
    const auto model = filledPreview();
    const ModeLines::Refresh withData = measure(*overview(*model), ticking(*model), std::nullopt);
    // Without ticks nothing in the model changes; only this update figure is used, as the chart
    // line's no-new-data figure.
    const ModeLines::Refresh unchanged = measure(*overview(*model), {}, std::nullopt);
    ChartOnly chart(*model);
    WindowAppearance::apply(&chart, *model);
    const ModeLines::Refresh chartAlone = measure(chart, ticking(*model), std::nullopt);
    ModeLines::print(ModeLines::overview(withData));
    ModeLines::print(ModeLines::chart(chartAlone, unchanged.update));
}

void loop(double seconds) {
    // The benchmark mode registers fonts in its caller; the loop does it here.
    Theme::registerFonts();
    const auto model = filledPreview();
    measure(*overview(*model), ticking(*model), loopEnd(Clock::system().now(), seconds));
}

}  // namespace morvane::Bench
