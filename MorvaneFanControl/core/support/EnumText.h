#pragma once
// Enumerations stored by their text: the case at index i of a class wrapping
// an enum has the text ids[i].

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Json.h"

namespace morvane {

namespace EnumText {

template <class Enum, std::size_t N>
std::optional<Enum> from(const std::array<std::string_view, N>& ids, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (ids[i] == text) return Enum(static_cast<typename Enum::Value>(i));
    }
    return std::nullopt;
}

// The case a JSON text names; a DecodeError for any other value.
template <class Enum, std::size_t N>
Enum decode(const std::array<std::string_view, N>& ids, const Json& json, std::string_view what) {
    const auto text = JsonRead::text(json, what);
    const auto value = from<Enum>(ids, text);
    if (!value) throw DecodeError("unknown " + std::string(what) + " \"" + text + "\"");
    return *value;
}

}  // namespace EnumText

}  // namespace morvane
