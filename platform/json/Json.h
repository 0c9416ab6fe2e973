#pragma once
// Reading and writing JSON with explicit type checks. Decoding never guesses:
// a Boolean is not a number, 1.5 is not an integer, a missing required key fails.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

using Json = nlohmann::json;

// A JSON document did not have the shape a record needs.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A record holds a value that JSON cannot carry (a non-finite number).
struct EncodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace JsonRead::detail {

[[noreturn]] inline void fail(std::string_view what, std::string_view expected) {
    throw DecodeError(std::string(what) + ": expected " + std::string(expected));
}

}  // namespace JsonRead::detail

namespace JsonRead {

// The object itself; fails when the value is not an object.
inline const Json& object(const Json& value, std::string_view what) {
    if (!value.is_object()) detail::fail(what, "an object");
    return value;
}

// The array itself; fails when the value is not an array.
inline const Json& array(const Json& value, std::string_view what) {
    if (!value.is_array()) detail::fail(what, "an array");
    return value;
}

// A required member of an object; fails when the key is missing.
inline const Json& required(const Json& value, std::string_view key) {
    object(value, key);
    const auto found = value.find(key);
    if (found == value.end()) throw DecodeError("missing key \"" + std::string(key) + "\"");
    return *found;
}

// An optional member: none when the key is missing or its value is null.
inline const Json* optional(const Json& value, std::string_view key) {
    object(value, key);
    const auto found = value.find(key);
    if (found == value.end() || found->is_null()) return nullptr;
    return &*found;
}

// A Boolean; 0 and 1 are refused.
inline bool boolean(const Json& value, std::string_view what) {
    if (!value.is_boolean()) detail::fail(what, "a Boolean");
    return value.get<bool>();
}

// An integer: a JSON integer, or a number with no fraction, within 64 bits.
inline std::int64_t integer(const Json& value, std::string_view what) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) detail::fail(what, "an integer within 64 bits");
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 is the first double past INT64_MAX.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0) {
            return static_cast<std::int64_t>(number);
        }
    }
    detail::fail(what, "an integer");
}

// A finite number; Booleans are refused.
inline double number(const Json& value, std::string_view what) {
    if (!value.is_number()) detail::fail(what, "a number");
    const double result = value.get<double>();
    if (!std::isfinite(result)) detail::fail(what, "a finite number");
    return result;
}

// A text; numbers and Booleans are refused.
inline std::string text(const Json& value, std::string_view what) {
    if (!value.is_string()) detail::fail(what, "a text");
    return value.get<std::string>();
}

// How much of a document outside input may be: its size in bytes and how deep
// its arrays and objects nest. Beyond either the document is refused before it
// is parsed, so that reading it, keeping it and writing it back cost time and
// memory in proportion to what the application itself writes.
struct Bounds {
    std::size_t bytes = 8u << 20;
    int depth = 64;
};

// How deep the arrays and objects of a text nest, counted without parsing and
// given up on past limit (then limit + 1); brackets inside strings do not count.
inline int nesting(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest && (deepest = depth) > limit) return limit + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// The one way the application parses JSON that comes from outside (files,
// answers, manifests, messages): none when the text is larger or nests deeper
// than the bounds or is not JSON, and then whyNot says which.
[[nodiscard]] inline std::optional<Json> parse(std::string_view text, std::string& whyNot, Bounds bounds = {}) {
    if (text.size() > bounds.bytes) {
        whyNot = "is larger than " + std::to_string(bounds.bytes) + " bytes";
        return std::nullopt;
    }
    if (nesting(text, bounds.depth) > bounds.depth) {
        whyNot = "nests deeper than " + std::to_string(bounds.depth) + " levels";
        return std::nullopt;
    }
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        whyNot = text.empty() ? "is empty" : "is not JSON";
        return std::nullopt;
    }
    return json;
}

// The same, for a caller that needs no reason.
[[nodiscard]] inline std::optional<Json> parse(std::string_view text, Bounds bounds = {}) {
    std::string whyNot;
    return parse(text, whyNot, bounds);
}

// Tolerant reading: what decode returns, or none when the JSON does not have
// the shape it needs (a DecodeError, or nlohmann's type and range errors), and
// then whyNot says what was wrong. Every other failure, such as running out of
// memory, goes on to the caller.
template <class Decode>
[[nodiscard]] auto decoded(Decode&& decode, std::string& whyNot) -> std::optional<std::invoke_result_t<Decode>> {
    try {
        return std::forward<Decode>(decode)();
    } catch (const DecodeError& error) {
        whyNot = error.what();
    } catch (const nlohmann::json::exception& error) {
        whyNot = error.what();
    }
    return std::nullopt;
}

// The same, for a caller that needs no reason.
template <class Decode>
[[nodiscard]] auto decoded(Decode&& decode) -> std::optional<std::invoke_result_t<Decode>> {
    std::string whyNot;
    return decoded(std::forward<Decode>(decode), whyNot);
}

// The value as a T through its from_json, or none when it does not decode.
template <class T>
[[nodiscard]] std::optional<T> decoded(const Json& value) {
    return decoded([&] { return value.get<T>(); });
}

}  // namespace JsonRead

namespace JsonWrite {

// The number itself when finite; JSON has no NaN or infinity, so those fail.
inline double number(double value, std::string_view what) {
    if (!std::isfinite(value)) throw EncodeError(std::string(what) + ": not a finite number");
    return value;
}

}  // namespace JsonWrite
