/*
 * Maps the updater's phase and optional release to what the updates card shows: a localized line
 * for busy or settled phases, the phase's own message flagged as a failure, or an offered
 * release's title and bulleted notes. Idle leaves everything empty, with the check button shown.
 */
#include "MorvaneFanControl/screens/settings/UpdateState.h"

#include "MorvaneFanControl/core/update/ReleaseNotes.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::settingspage {

UpdateState updateState(const UpdatePhase& phase, const std::optional<UpdateRelease>& release) {
    UpdateState state;
    switch (phase.kind()) {
        case UpdatePhase::idle: break;
        case UpdatePhase::checking: state.line = L10n::text("settings.checking"); break;
        case UpdatePhase::upToDate: state.line = L10n::text("settings.upToDate"); break;
        case UpdatePhase::available:
            // The available phase with no release hides the check button but sets neither a line
            // nor a release, so the card then shows neither.
            state.checkNow = false;
            if (release) {
                UpdateState::Available available;
                available.title =
                    L10n::text("settings.newVersion",
                               {{"version", ReleaseNotes::version(release->version)}, {"build", release->build}});
                for (const std::string& note : ReleaseNotes::shown(release->notes, ReleaseNotes::cardCount))
                    available.notes.push_back("• " + note);
                state.available = std::move(available);
            }
            break;
        case UpdatePhase::downloading: state.line = L10n::text("settings.downloading"); break;
        case UpdatePhase::installing: state.line = L10n::text("helper.installing"); break;
        case UpdatePhase::failed:
            state.line = phase.message();
            state.failure = true;
            break;
    }
    return state;
}

}  // namespace morvane::settingspage
