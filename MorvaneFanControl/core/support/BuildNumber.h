#pragma once
// The one reading of a build number ("CFBundleVersion" and the builds that
// update manifests and user defaults carry): an optional "+" or "-", then
// decimal digits only, within 64 bits.

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvane {

namespace BuildNumber {

std::optional<std::int64_t> parse(std::string_view text);

}  // namespace BuildNumber

}  // namespace morvane
