#pragma once
// System folders ("/Library/...", "/Applications") of the simulated machine.
// They live under SIMMAC_ROOT, by default /var/lib/simmac.

#include <filesystem>
#include <string_view>

namespace SystemPaths {

std::filesystem::path root();

// The absolute system path inside the machine's root: "/Library/X" -> ROOT/Library/X.
std::filesystem::path resolve(std::string_view systemPath);

}  // namespace SystemPaths
