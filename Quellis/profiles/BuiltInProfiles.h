#pragma once
// The five profiles every installation has, and the ids older settings used.

#include <map>
#include <string>
#include <vector>

#include "Quellis/profiles/Profile.h"

namespace BuiltInProfiles {

const Profile& system();
const Profile& balanced();
const Profile& cool();
const Profile& performance();
const Profile& max();

// system, balanced, cool, performance, max: every list of profiles starts with these.
const std::vector<Profile>& all();

// Old profile id to current id.
const std::map<std::string, std::string>& legacyIDs();
// The current id for a stored id.
std::string migrate(const std::string& id);

}  // namespace BuiltInProfiles
