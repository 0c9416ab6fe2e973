#pragma once
// The profile export file: {"app", "format", "profiles"}. Reading is strict:
// every key with its type and every profile must decode.

#include <cstdint>
#include <string>
#include <vector>

#include "Quellis/profiles/Profile.h"
#include "platform/json/Json.h"

namespace morvane {

struct ProfileExport {
    static constexpr std::string_view appName = "Morvane Fan Control";
    static constexpr std::int64_t currentFormat = 1;

    std::string app = std::string(appName);
    std::int64_t format = currentFormat;
    std::vector<Profile> profiles;

    bool operator==(const ProfileExport&) const = default;
};

void to_json(Json& json, const ProfileExport& file);
void from_json(const Json& json, ProfileExport& file);

}  // namespace morvane
