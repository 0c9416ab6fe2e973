#pragma once
// A key's value decoded by its type: a number, a flag, a text, or raw when the
// type is unknown or the bytes are too few for it.

#include <optional>
#include <ostream>
#include <string>
#include <variant>

struct SMCValue {
    struct Number {
        double value = 0;
        bool operator==(const Number&) const = default;
    };
    struct Flag {
        bool value = false;
        bool operator==(const Flag&) const = default;
    };
    struct Text {
        std::string value;
        bool operator==(const Text&) const = default;
    };
    struct Raw {
        bool operator==(const Raw&) const = default;
    };

    std::variant<Number, Flag, Text, Raw> payload = Raw{};

    // The payload of a number; none for every other case.
    std::optional<double> number() const;

    bool operator==(const SMCValue&) const = default;
};

// "number(100)", "flag(true)", "text(\"AB\")" or "raw", for logs and test output.
std::ostream& operator<<(std::ostream& out, const SMCValue& value);
