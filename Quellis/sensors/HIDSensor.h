#pragma once
// One HID temperature service as read: its product name and temperature.

#include <string>

#include "platform/json/Json.h"

struct HIDSensor {
    std::string name;  // the service's product name; empty when it has none
    double celsius = 0;

    bool operator==(const HIDSensor&) const = default;
};

void to_json(Json& json, const HIDSensor& sensor);
void from_json(const Json& json, HIDSensor& sensor);
