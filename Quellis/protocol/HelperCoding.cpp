#include "Quellis/protocol/HelperCoding.h"

namespace {

Json parse(std::string_view data) {
    Json json = Json::parse(data, nullptr, false);
    if (json.is_discarded()) throw DecodeError("not a JSON document");
    return json;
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
