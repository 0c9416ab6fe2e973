#include "MorvaneFanControl/screens/modes/Snapshots.h"

#include <cstdio>

// The screens the mode draws are not part of this build yet; it says so on
// standard error and fails, so that an empty folder is never mistaken for a
// result.
namespace morvane::Snapshots {

bool run(const std::filesystem::path&) {
    std::fputs("snapshots: the screens are not built yet\n", stderr);
    return false;
}

}  // namespace morvane::Snapshots
