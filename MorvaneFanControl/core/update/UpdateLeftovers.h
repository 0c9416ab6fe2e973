#pragma once
// What an update may leave behind when the process ends in the middle of it:
// the copy next to the bundle ("….app.incoming"), the old bundle after a swap
// ("….app.outgoing"), unpack folders ("vek-update-<build>") and downloads
// ("vek-download-….zip") in the private folder. They are removed at start;
// the bundle's neighbours only while the bundle itself is whole in its place,
// so that a copy that may be the only one left is never taken.

#include <filesystem>

namespace morvane::UpdateLeftovers {

// Removes what it can; failures (a root-owned copy) are left as they are.
void remove(const std::filesystem::path& bundle, const std::filesystem::path& privateFolder);

}  // namespace morvane::UpdateLeftovers
