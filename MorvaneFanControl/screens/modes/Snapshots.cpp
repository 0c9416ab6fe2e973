#include "MorvaneFanControl/screens/modes/Snapshots.h"

#include <cstdio>

// The screenshot mode is not part of this build yet; it says so on standard
// error, so that an empty folder is never mistaken for a result.
namespace morvane::Snapshots {

void run(const std::filesystem::path&) { std::fputs("snapshots: the screenshot mode is not built yet\n", stderr); }

}  // namespace morvane::Snapshots
