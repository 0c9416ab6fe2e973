#pragma once
// The profiles a user can pick from, in the order every list shows them.

#include <vector>

#include "MorvaneFanControl/core/settings/Settings.h"
#include "Quellis/profiles/Profile.h"

namespace morvane {

// The built-in profiles, then the user's own in stored order.
std::vector<Profile> allProfiles(const Settings& settings);

}  // namespace morvane
