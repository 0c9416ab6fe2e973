/*
 * Implements the checked JSON readers over nlohmann::json. Each reader checks the value's kind and
 * throws DecodeError("what: expected ...") on a mismatch, so decoded() can turn any such failure
 * into none. JsonWrite::number refuses non-finite numbers with EncodeError.
 */
#include "Quellis/support/Json.h"

#include <cmath>

namespace {

[[noreturn]] void fail(std::string_view what, std::string_view expected) {
    throw DecodeError(std::string(what) + ": expected " + std::string(expected));
}

}  // namespace

namespace JsonRead {

const Json& object(const Json& value, std::string_view what) {
    if (!value.is_object()) fail(what, "an object");
    return value;
}

const Json& array(const Json& value, std::string_view what) {
    if (!value.is_array()) fail(what, "an array");
    return value;
}

const Json& required(const Json& value, std::string_view key) {
    // The container must be an object; the error message then names the key being looked up.
    object(value, key);
    const auto found = value.find(key);
    if (found == value.end()) throw DecodeError("missing key \"" + std::string(key) + "\"");
    return *found;
}

const Json* optional(const Json& value, std::string_view key) {
    object(value, key);
    const auto found = value.find(key);
    // An explicit null counts as absent. The pointer refers into value and is valid only while
    // value is.
    if (found == value.end() || found->is_null()) return nullptr;
    return &*found;
}

bool boolean(const Json& value, std::string_view what) {
    // Checking the kind first keeps the numbers 0 and 1 from being read as Booleans.
    if (!value.is_boolean()) fail(what, "a Boolean");
    return value.get<bool>();
}

std::int64_t integer(const Json& value, std::string_view what) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        // An unsigned value above INT64_MAX, such as 2^64 - 1, fails here rather than wrapping to
        // a negative number.
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) fail(what, "an integer within 64 bits");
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
    // Reached by floats that failed the checks and by every value that is not a number, Booleans
    // included.
    fail(what, "an integer");
}

double number(const Json& value, std::string_view what) {
    // is_number is false for Booleans, so true is refused; integers convert, so 7 gives 7.0.
    if (!value.is_number()) fail(what, "a number");
    const double result = value.get<double>();
    if (!std::isfinite(result)) fail(what, "a finite number");
    return result;
}

std::string text(const Json& value, std::string_view what) {
    if (!value.is_string()) fail(what, "a text");
    return value.get<std::string>();
}

}  // namespace JsonRead

namespace JsonWrite {

double number(double value, std::string_view what) {
    // what names the field in the message, so a NaN speed gives "speed: not a finite number".
    if (!std::isfinite(value)) throw EncodeError(std::string(what) + ": not a finite number");
    return value;
}

}  // namespace JsonWrite
