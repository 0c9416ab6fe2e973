/*
 * Maps absolute system paths into the machine root: relative_path drops the leading "/", so
 * "/Library/X" becomes ROOT/Library/X.
 */
#include "Quellis/support/SystemPaths.h"

#include "platform/iokit/MachineSockets.h"

namespace SystemPaths {

std::filesystem::path root() { return iokit::wire::machineRoot(); }

std::filesystem::path resolve(std::string_view systemPath) {
    auto relative = std::filesystem::path(systemPath).relative_path();
    return root() / relative;
}

}  // namespace SystemPaths
