#pragma once
// Enumerations stored and sent by their text, the name of the case. A class
// lists its cases once, in order:
//
//     class Fruit : public TextEnum<Fruit> {
//     public:
//         TEXT_ENUM_CASES(Fruit, apple, pear)
//     };
//
// which declares the enum Value (apple, pear), allCases in that order, ids
// ("apple", "pear"), the conversions from and to Value, and the value. The base
// gives from(), id(), decode() and the JSON text form.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Json.h"

namespace textenum {

// The number of names in a list such as "apple, pear".
constexpr std::size_t count(std::string_view list) {
    std::size_t names = list.empty() ? 0 : 1;
    for (const char c : list) names += c == ',' ? 1 : 0;
    return names;
}

// The names of such a list, in order, without the spaces around them.
template <std::size_t N>
constexpr std::array<std::string_view, N> names(std::string_view list) {
    std::array<std::string_view, N> found{};
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        found[i] = name;
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return found;
}

// The values 0 ... N-1 of an enumeration, in order.
template <class Value, std::size_t N>
constexpr std::array<Value, N> values() {
    std::array<Value, N> all{};
    for (std::size_t i = 0; i < N; ++i) all[i] = static_cast<Value>(i);
    return all;
}

}  // namespace textenum

#define TEXT_ENUM_CASES(Self, ...)                                                            \
    enum Value : std::uint8_t { __VA_ARGS__ };                                                \
    static constexpr auto ids = textenum::names<textenum::count(#__VA_ARGS__)>(#__VA_ARGS__); \
    static constexpr auto allCases = textenum::values<Value, ids.size()>();                   \
    constexpr Self(Value value) : value_(value) {}                                            \
    constexpr operator Value() const { return value_; }                                       \
                                                                                              \
private:                                                                                      \
    Value value_;                                                                             \
                                                                                              \
public:

template <class Self>
class TextEnum {
public:
    // The case of a text value; none for any other text.
    static std::optional<Self> from(std::string_view text) {
        for (const auto value : Self::allCases) {
            if (Self::ids[value] == text) return Self(value);
        }
        return std::nullopt;
    }

    // The case a JSON text names; a DecodeError, naming what was read, for any other value.
    static Self decode(const Json& json, std::string_view what) {
        const auto text = JsonRead::text(json, what);
        const auto value = from(text);
        if (!value) throw DecodeError("unknown " + std::string(what) + " \"" + text + "\"");
        return *value;
    }

    // The text value: the name of the case.
    std::string_view id() const { return Self::ids[static_cast<const Self&>(*this)]; }

    friend void to_json(Json& json, const Self& value) { json = std::string(value.id()); }
};
