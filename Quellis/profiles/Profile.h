#pragma once
// A named profile: what the fans should do while it is in force.

#include <string>

#include "Quellis/profiles/ProfileMode.h"
#include "platform/json/Json.h"

struct Profile {
    // "system", "balanced", "cool", "performance", "max" for the built-ins; a
    // lowercased UUID for the user's own.
    std::string id;
    std::string name;  // for built-ins an English name; screens show displayName
    ProfileMode mode = ProfileMode::system();
    bool builtIn = false;

    // The localized name of a built-in ("profile." and the id), else name.
    std::string displayName() const;
    // The system symbol image, by id first, then by mode.
    std::string_view symbol() const;
    // A one-line localized description of the mode.
    std::string summary() const;

    bool operator==(const Profile&) const = default;
};

void to_json(Json& json, const Profile& profile);
void from_json(const Json& json, Profile& profile);
