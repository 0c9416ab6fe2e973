/*
 * Decodes the appearance choice through TextEnum's decode with the label "appearance".
 */
#include "MorvaneFanControl/core/theme/AppAppearance.h"

namespace morvane {

AppAppearance decodeAppAppearance(const Json& json) { return AppAppearance::decode(json, "appearance"); }

}  // namespace morvane
