#pragma once
// What a profile does with the fans: leave them to macOS, hold a fixed share of
// their range, or follow a curve.

#include <optional>
#include <variant>

#include "Quellis/profiles/FanCurve.h"
#include "platform/json/Json.h"

class ProfileMode {
public:
    // The cases, in their declared order.
    enum class Case { system, fixed, curve };

    static ProfileMode system() { return ProfileMode(System{}); }
    static ProfileMode fixed(double percent) { return ProfileMode(Fixed{percent}); }
    static ProfileMode curve(FanCurve curve) { return ProfileMode(std::move(curve)); }

    Case kind() const { return static_cast<Case>(value_.index()); }
    bool isSystem() const { return kind() == Case::system; }
    // The fixed share, for a fixed mode.
    std::optional<double> fixedPercent() const;
    // The curve, for a curve mode.
    const FanCurve* fanCurve() const { return std::get_if<FanCurve>(&value_); }
    FanCurve* fanCurve() { return std::get_if<FanCurve>(&value_); }

    bool operator==(const ProfileMode&) const = default;

private:
    struct System {
        bool operator==(const System&) const = default;
    };
    struct Fixed {
        double percent = 0;
        bool operator==(const Fixed&) const = default;
    };
    using Value = std::variant<System, Fixed, FanCurve>;

    explicit ProfileMode(Value value) : value_(std::move(value)) {}

    Value value_;
};

// An object with exactly one key naming the case: {"system":{}}, {"fixed":{"percent":100}},
// {"curve":{"_0":{...curve...}}}.
void to_json(Json& json, const ProfileMode& mode);
ProfileMode decodeProfileMode(const Json& json);
