/*
 * Classifies a peer's protocol version by comparing it first with the helper's own version, then
 * with the list of older versions still served.
 */
#include "Quellis/protocol/HelperInfo.h"

#include <algorithm>

namespace HelperInfo {

Compatibility compatibility(std::string_view other) {
    if (other == version) return Compatibility::current;
    if (std::ranges::find(compatibleVersions, other) != compatibleVersions.end()) return Compatibility::older;
    return Compatibility::incompatible;
}

}  // namespace HelperInfo
