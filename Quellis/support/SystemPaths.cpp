#include "Quellis/support/SystemPaths.h"

#include <cstdlib>

namespace SystemPaths {

std::filesystem::path root() {
    if (const char* overridden = std::getenv("SIMMAC_ROOT"); overridden && *overridden) return overridden;
    return "/var/lib/simmac";
}

std::filesystem::path resolve(std::string_view systemPath) {
    auto relative = std::filesystem::path(systemPath).relative_path();
    return root() / relative;
}

}  // namespace SystemPaths
