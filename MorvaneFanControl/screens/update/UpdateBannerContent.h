#pragma once
// What the update banner shows for the updater's phase and release.
#include <optional>
#include <string>

#include "MorvaneFanControl/core/update/UpdatePhase.h"
#include "MorvaneFanControl/core/update/UpdateRelease.h"

namespace morvane {

struct UpdateBannerContent {
    std::string title;
    // The first release note; never in the compact form.
    std::optional<std::string> note;
    std::string button;
    bool enabled = false;
    bool operator==(const UpdateBannerContent&) const = default;

    // None (the banner takes no space) unless a release exists and the phase is
    // available, downloading or installing.
    static std::optional<UpdateBannerContent> make(const UpdatePhase& phase,
                                                   const std::optional<UpdateRelease>& release, bool compact);
};

}  // namespace morvane
