#pragma once
// The information values of the application bundle (its Info.plist): the
// version keys that telemetry, updates and reports send.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Json.h"

namespace morvane {

class BundleInfo {
public:
    static constexpr std::string_view versionKey = "CFBundleShortVersionString";
    static constexpr std::string_view buildKey = "CFBundleVersion";
    static constexpr std::string_view commitKey = "VEKCommit";

    // The values of the running program's bundle ("X.app/Contents/Info.plist"
    // beside "MacOS/program"); empty when there is none.
    static BundleInfo main();
    // The top dictionary of a property-list file; empty when it cannot be read.
    static BundleInfo read(const std::filesystem::path& plist);

    explicit BundleInfo(Json values = Json::object()) : values_(std::move(values)) {}

    const Json* value(std::string_view key) const;
    // The value when it is a text.
    std::optional<std::string> text(std::string_view key) const;

    // "CFBundleShortVersionString" when it is a text, else "?".
    std::string version() const;
    // "CFBundleVersion" read as a build number; 0 when missing, not a text or not a number.
    std::int64_t build() const;
    // "VEKCommit" when it is a text, else empty.
    std::string commit() const;

private:
    Json values_;
};

}  // namespace morvane
