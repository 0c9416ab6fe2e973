#include "Quellis/protocol/FanTarget.h"

void to_json(Json& json, const FanTarget& target) {
    json = Json{{"fan", target.fan}};
    if (target.rpm) json["rpm"] = JsonWrite::number(*target.rpm, "rpm");
}

void from_json(const Json& json, FanTarget& target) {
    using namespace JsonRead;
    object(json, "fan target");
    FanTarget result;
    result.fan = integer(required(json, "fan"), "fan");
    if (const auto* rpm = optional(json, "rpm")) result.rpm = number(*rpm, "rpm");
    target = result;
}
