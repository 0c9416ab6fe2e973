#pragma once
// The kind of place a temperature belongs to. Stored and sent by its text value.

#include <string>
#include <string_view>

#include "Quellis/support/TextEnum.h"

class SensorGroup : public TextEnum<SensorGroup> {
public:
    TEXT_ENUM_CASES(SensorGroup, hottest, cpu, gpu, soc, ssd, battery, wifi, chassis)

    // The localized title: "sensor." and the text value.
    std::string title() const;
    std::string shortTitle() const;
    std::string_view symbol() const;
    // cpu, gpu and soc: the groups whose highest reading makes up hottest.
    constexpr bool isDriving() const { return value_ == cpu || value_ == gpu || value_ == soc; }
};

SensorGroup decodeSensorGroup(const Json& json);
