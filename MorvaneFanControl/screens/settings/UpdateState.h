#pragma once
// What the settings page's updates card shows for the updater's phase and release.

#include <optional>
#include <string>
#include <vector>

#include "MorvaneFanControl/core/update/UpdatePhase.h"
#include "MorvaneFanControl/core/update/UpdateRelease.h"

namespace morvane::settingspage {

// The update card's state line.
struct UpdateState {
    // One line in system font 12: muted, or accent2 for a failure.
    std::optional<std::string> line;
    bool failure = false;
    // The available release: its title, its notes with bullets, and the install button.
    struct Available {
        std::string title;
        std::vector<std::string> notes;
        bool operator==(const Available&) const = default;
    };
    std::optional<Available> available;
    // "settings.checkNow" in every phase but available.
    bool checkNow = true;

    bool operator==(const UpdateState&) const = default;
};
UpdateState updateState(const UpdatePhase& phase, const std::optional<UpdateRelease>& release);

}  // namespace morvane::settingspage
