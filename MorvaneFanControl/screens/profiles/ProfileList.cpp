/*
 * Joins the built-in profiles and, after them, copies of the settings' custom profiles into one
 * list in that order.
 */
#include "MorvaneFanControl/screens/profiles/ProfileList.h"

#include "Quellis/profiles/BuiltInProfiles.h"

namespace morvane {

std::vector<Profile> allProfiles(const Settings& settings) {
    std::vector<Profile> profiles = BuiltInProfiles::all();
    profiles.insert(profiles.end(), settings.customProfiles.begin(), settings.customProfiles.end());
    return profiles;
}

}  // namespace morvane
