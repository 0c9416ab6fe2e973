// The report's view of the application model.

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/report/Reporter.h"

namespace morvane {

namespace Reporter {

// Copies the model's state as values in the order of ReportInputs' fields: the active profile is
// looked up by the active id, and state, status and last error come from the model's helper
// client.
ReportInputs ReportInputs::of(const AppModel& model) {
    const auto& helper = model.helper();
    return ReportInputs{
        model.settings(),  model.fans(),   model.snapshot(), model.command(),   model.profile(model.activeProfileID()),
        model.onBattery(), helper.state(), helper.status(),  helper.lastError()};
}

// The model is read once, now; the diagnostics are then built from those copied values.
Json diagnostics(const AppModel& model, const Context& context) {
    return diagnostics(ReportInputs::of(model), context);
}

// The install id is read from the model's settings at call time; everything else is passed through
// unchanged.
void send(Category category, std::string_view message, std::string_view email, std::optional<Json> diagnostics,
          const AppModel& model, Completion completion, const Context& context) {
    send(category, message, email, std::move(diagnostics), model.settings().installID, std::move(completion), context);
}

}  // namespace Reporter

}  // namespace morvane
