/*
 * Inspects the value's variant by probing each alternative with get_if, so a value that is not a
 * Number yields none.
 */
#include "Quellis/smc/SMCValue.h"

std::optional<double> SMCValue::number() const {
    if (const auto* number = std::get_if<Number>(&payload)) return number->value;
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, const SMCValue& value) {
    if (const auto* number = std::get_if<SMCValue::Number>(&value.payload))
        return out << "number(" << number->value << ")";
    if (const auto* flag = std::get_if<SMCValue::Flag>(&value.payload))
        return out << "flag(" << (flag->value ? "true" : "false") << ")";
    if (const auto* text = std::get_if<SMCValue::Text>(&value.payload)) return out << "text(\"" << text->value << "\")";
    // Raw, the one alternative left, prints with no payload.
    return out << "raw";
}
