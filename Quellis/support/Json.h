#pragma once
// Reading and writing JSON with explicit type checks. Decoding never guesses:
// a Boolean is not a number, 1.5 is not an integer, a missing required key fails.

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

namespace JsonRead {

// The object itself; fails when the value is not an object.
const Json& object(const Json& value, std::string_view what);
// The array itself; fails when the value is not an array.
const Json& array(const Json& value, std::string_view what);

// A required member of an object; fails when the key is missing.
const Json& required(const Json& object, std::string_view key);
// An optional member: none when the key is missing or its value is null.
const Json* optional(const Json& object, std::string_view key);

bool boolean(const Json& value, std::string_view what);
// An integer: a JSON integer, or a number with no fraction, within 64 bits.
std::int64_t integer(const Json& value, std::string_view what);
// A finite number; Booleans are refused.
double number(const Json& value, std::string_view what);
std::string text(const Json& value, std::string_view what);

// Tolerant reading: what decode returns, or none when the JSON does not have
// the shape it needs (a DecodeError, or nlohmann's type and range errors).
// Every other failure, such as running out of memory, goes on to the caller.
template <class Decode>
[[nodiscard]] auto decoded(Decode&& decode) -> std::optional<std::invoke_result_t<Decode>> {
    try {
        return std::forward<Decode>(decode)();
    } catch (const DecodeError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// The value as a T through its from_json, or none when it does not decode.
template <class T>
[[nodiscard]] std::optional<T> decoded(const Json& value) {
    return decoded([&] { return value.get<T>(); });
}

}  // namespace JsonRead

namespace JsonWrite {

// The number itself when finite; JSON has no NaN or infinity, so those fail.
double number(double value, std::string_view what);

}  // namespace JsonWrite
