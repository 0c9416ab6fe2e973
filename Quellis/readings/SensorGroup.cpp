#include "Quellis/readings/SensorGroup.h"

#include "Quellis/l10n/L10n.h"

namespace {

struct Row {
    std::string_view id;
    std::string_view shortTitle;  // empty: the localized title
    std::string_view symbol;
};

constexpr std::array<Row, 8> rows{{
    {"hottest", "", "flame"},
    {"cpu", "CPU", "cpu"},
    {"gpu", "GPU", "square.stack.3d.up"},
    {"soc", "SoC", "memorychip"},
    {"ssd", "SSD", "internaldrive"},
    {"battery", "", "battery.75percent"},
    {"wifi", "", "wifi"},
    {"chassis", "", "laptopcomputer"},
}};

}  // namespace

std::optional<SensorGroup> SensorGroup::from(std::string_view text) {
    for (const auto group : allCases) {
        if (rows[group].id == text) return SensorGroup(group);
    }
    return std::nullopt;
}

std::string_view SensorGroup::id() const { return rows[value_].id; }

std::string SensorGroup::title() const { return L10n::text("sensor." + std::string(id())); }

std::string SensorGroup::shortTitle() const {
    const auto literal = rows[value_].shortTitle;
    return literal.empty() ? title() : std::string(literal);
}

std::string_view SensorGroup::symbol() const { return rows[value_].symbol; }

void to_json(Json& json, SensorGroup group) { json = std::string(group.id()); }

SensorGroup decodeSensorGroup(const Json& json) {
    const auto text = JsonRead::text(json, "group");
    const auto group = SensorGroup::from(text);
    if (!group) throw DecodeError("unknown sensor group \"" + text + "\"");
    return *group;
}
