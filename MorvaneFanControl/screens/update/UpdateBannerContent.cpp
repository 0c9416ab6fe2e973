/*
 * Turns the updater's phase and release into the banner's texts. The title names the release's
 * version in every phase that is shown, while the button's text and enabled state follow the
 * phase.
 */
#include "MorvaneFanControl/screens/update/UpdateBannerContent.h"

#include "MorvaneFanControl/core/update/ReleaseNotes.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

std::optional<UpdateBannerContent> UpdateBannerContent::make(const UpdatePhase& phase,
                                                             const std::optional<UpdateRelease>& release,
                                                             bool compact) {
    const auto kind = phase.kind();
    if (!release ||
        (kind != UpdatePhase::available && kind != UpdatePhase::downloading && kind != UpdatePhase::installing))
        return std::nullopt;
    UpdateBannerContent content;
    content.title = L10n::text("update.available", {{"version", ReleaseNotes::version(release->version)}});
    // The note is the first shown release note. It is left out in the compact banner and when the
    // release has no notes or an empty list.
    if (!compact && release->notes && !release->notes->empty())
        content.note = ReleaseNotes::shown(release->notes, 1).front();
    const bool available = kind == UpdatePhase::available;
    content.button = available ? L10n::text("update.install") : L10n::text("helper.installing");
    content.enabled = available;
    return content;
}

}  // namespace morvane
