#include "Quellis/protocol/HelperCoding.h"

namespace {

// Targets and a status nest three levels deep and take a few hundred bytes;
// the frames that carry them are bounded already.
Json parse(std::string_view data) {
    std::string whyNot;
    auto json = JsonRead::parse(data, whyNot, {.bytes = 1u << 20, .depth = 8});
    if (!json) throw DecodeError("not a JSON document: " + whyNot);
    return std::move(*json);
}

}  // namespace

namespace HelperCoding {

std::string encodeTargets(const std::vector<FanTarget>& targets) { return Json(targets).dump(); }

std::string encodeStatus(const HelperStatus& status) { return Json(status).dump(); }

std::vector<FanTarget> decodeTargets(std::string_view data) {
    const Json json = parse(data);
    std::vector<FanTarget> targets;
    for (const auto& target : JsonRead::array(json, "targets")) targets.push_back(target.get<FanTarget>());
    return targets;
}

HelperStatus decodeStatus(std::string_view data) { return parse(data).get<HelperStatus>(); }

}  // namespace HelperCoding
