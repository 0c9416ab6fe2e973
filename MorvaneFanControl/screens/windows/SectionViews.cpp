/*
 * Builds each section's screen and the problem-report sheet anew on every call, from the shared
 * model. The overview screen gets an update banner of its own. The report sheet is given a
 * callback that turns the model's report flag off.
 */
#include "MorvaneFanControl/screens/windows/SectionViews.h"

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/screens/overview/OverviewView.h"
#include "MorvaneFanControl/screens/profiles/ProfilesView.h"
#include "MorvaneFanControl/screens/report/ReportView.h"
#include "MorvaneFanControl/screens/rules/RulesView.h"
#include "MorvaneFanControl/screens/sensors/SensorsView.h"
#include "MorvaneFanControl/screens/settings/SettingsView.h"
#include "MorvaneFanControl/screens/update/UpdateBanner.h"

namespace morvane::SectionViews {

QWidget* make(AppSection section, AppModel& model) {
    switch (section) {
        case AppSection::overview:
            return new OverviewView(model, model.helper(), new UpdateBanner(model.updater(), false),
                                    OverviewView::standardTiles());
        case AppSection::profiles: return new ProfilesView(model);
        case AppSection::sensors: return new SensorsView(model);
        case AppSection::rules: return new RulesView(model);
        case AppSection::settings: return new SettingsView(model, model.helper(), model.updater());
    }
    // Reached when section matches none of the cases above; the caller then gets null.
    return nullptr;
}

QWidget* makeReport(AppModel& model) {
    // The callback holds model by reference, so the model must outlive the report view.
    return new ReportView(model, [&model] { model.setShowReport(false); });
}

}  // namespace morvane::SectionViews
