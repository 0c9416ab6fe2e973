#pragma once
// The release manifest the web service answers an update check with. Reading
// is strict: a missing required key, a value of the wrong type or a URL that
// does not parse makes the whole manifest unreadable; unknown keys are ignored.

#include <QUrl>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Json.h"

namespace morvane {

struct UpdateRelease {
    // Shown to the user.
    std::string version;
    // Compared with the running build.
    std::int64_t build = 0;
    // Source revision of the release.
    std::string sha;
    // Where the zip archive of the application comes from.
    QUrl url;
    // SHA-256 of the archive in hexadecimal, any letter case.
    std::string sha256;
    // Archive size in bytes, when the service tells it.
    std::optional<std::int64_t> size;
    // Release notes, one line each.
    std::optional<std::vector<std::string>> notes;
    std::optional<bool> update;

    bool operator==(const UpdateRelease&) const = default;

    // None when the value is not a readable manifest. A null optional field
    // counts as absent.
    static std::optional<UpdateRelease> decode(const Json& json);
    static std::optional<UpdateRelease> fromBody(std::string_view body);
    // The JSON form, optional fields left out when absent.
    Json encode() const;
};

}  // namespace morvane
