#pragma once
// The screenshot mode: renders the screens into PNG files in a folder.
#include <filesystem>

namespace morvane::Snapshots {

void run(const std::filesystem::path& folder);

}  // namespace morvane::Snapshots
