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

// The overview without its history card, so that the chart's share shows.
std::unique_ptr<QWidget> overviewWithoutChart(AppModel& model) {
    auto view = overview(model);
    if (auto* chart = view->findChild<QWidget*>("overview.history")) chart->parentWidget()->hide();
    return view;
}

std::function<void(int)> ticking(AppModel& model) {
    return [&model](int round) { model.benchTick(round); };
}

}  // namespace

void refreshes() {
    const auto model = filledPreview();
    const ModeLines::Refresh withData = measure(*overview(*model), ticking(*model), std::nullopt);
    const ModeLines::Refresh unchanged = measure(*overview(*model), {}, std::nullopt);
    ChartOnly chart(*model);
    WindowAppearance::apply(&chart, *model);
    const ModeLines::Refresh chartAlone = measure(chart, ticking(*model), std::nullopt);
    const ModeLines::Refresh rest = measure(*overviewWithoutChart(*model), ticking(*model), std::nullopt);
    ModeLines::print(ModeLines::overview(withData));
    ModeLines::print(ModeLines::chart(chartAlone, unchanged.update));
    ModeLines::print(ModeLines::withoutChart(rest));
}

void loop(double seconds) {
    Theme::registerFonts();
    const auto model = filledPreview();
    const auto until = Clock::system().now() + std::chrono::duration_cast<Date::duration>(Seconds(seconds));
    measure(*overview(*model), ticking(*model), until);
}

}  // namespace morvane::Bench
