/*
 * Turns the environment into the machine's paths: the root folder, and beneath it the socket
 * folder and the identity file.
 */
#include "platform/iokit/MachineSockets.h"

#include <cstdlib>

namespace iokit::wire {

std::filesystem::path machineRoot() {
    // An empty SIMMAC_ROOT counts as unset.
    if (const char* root = std::getenv("SIMMAC_ROOT"); root && *root) return root;
    return "/var/lib/simmac";
}

std::filesystem::path socketFolder(const std::filesystem::path& root) { return root / "var" / "run" / "simmac"; }

std::filesystem::path machineFilePath(const std::filesystem::path& root) { return socketFolder(root) / machineFile; }

}  // namespace iokit::wire
