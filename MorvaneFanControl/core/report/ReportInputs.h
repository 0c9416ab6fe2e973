#pragma once
// The part of the application model's state that a report describes, taken
// as values on the main thread.

#include <optional>
#include <string>
#include <vector>

#include "MorvaneFanControl/core/helper/HelperState.h"
#include "MorvaneFanControl/core/settings/Settings.h"
#include "Quellis/control/FanCommand.h"
#include "Quellis/profiles/Profile.h"
#include "Quellis/protocol/HelperStatus.h"
#include "Quellis/readings/FanState.h"
#include "Quellis/readings/ThermalSnapshot.h"

namespace morvane {

class AppModel;

namespace Reporter {

struct ReportInputs {
    Settings settings;
    std::vector<FanState> fans;
    ThermalSnapshot snapshot;
    FanCommand command = FanCommand::system();
    // The profile in force, as the model looks it up by its active id.
    Profile activeProfile;
    bool onBattery = false;
    HelperState helperState;
    std::optional<HelperStatus> helperStatus;
    // The last apply error or installer failure.
    std::optional<std::string> helperLastError;

    static ReportInputs of(const AppModel& model);
};

}  // namespace Reporter

}  // namespace morvane
