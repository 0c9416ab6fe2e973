#include "MorvaneFanControl/core/settings/ProfileExport.h"

namespace morvane {

void to_json(Json& json, const ProfileExport& file) {
    json = Json{{"app", file.app}, {"format", file.format}, {"profiles", file.profiles}};
}

void from_json(const Json& json, ProfileExport& file) {
    using namespace JsonRead;
    object(json, "profile export");
    ProfileExport result;
    // The application and format are taken as they are, whatever they say.
    result.app = text(required(json, "app"), "app");
    result.format = integer(required(json, "format"), "format");
    for (const auto& profile : array(required(json, "profiles"), "profiles")) {
        result.profiles.push_back(profile.get<Profile>());
    }
    file = std::move(result);
}

}  // namespace morvane
