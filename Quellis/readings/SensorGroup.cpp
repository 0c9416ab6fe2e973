/*
 * Gives each sensor group its localized title, a short title and a symbol name. The short title
 * and symbol are looked up in a table indexed by the case's position.
 */
#include "Quellis/readings/SensorGroup.h"

#include <array>

#include "Quellis/l10n/L10n.h"

namespace {

// By case, in the order of the cases.
struct Row {
    std::string_view shortTitle;  // empty: the localized title
    std::string_view symbol;
};

// Rows must follow the case order hottest, cpu, gpu, soc, ssd, battery, wifi, chassis. The array
// size is tied to allCases.
constexpr std::array<Row, SensorGroup::allCases.size()> rows{{
    {"", "flame"},
    {"CPU", "cpu"},
    {"GPU", "square.stack.3d.up"},
    {"SoC", "memorychip"},
    {"SSD", "internaldrive"},
    {"", "battery.75percent"},
    {"", "wifi"},
    {"", "laptopcomputer"},
}};

}  // namespace

std::string SensorGroup::title() const { return L10n::text("sensor." + std::string(id())); }

std::string SensorGroup::shortTitle() const {
    const auto literal = rows[value_].shortTitle;
    return literal.empty() ? title() : std::string(literal);
}

std::string_view SensorGroup::symbol() const { return rows[value_].symbol; }

SensorGroup decodeSensorGroup(const Json& json) {
    const auto text = JsonRead::text(json, "group");
    const auto group = SensorGroup::from(text);
    // An unknown text throws, and the error message names that text.
    if (!group) throw DecodeError("unknown sensor group \"" + text + "\"");
    return *group;
}
