#pragma once
// What a problem report is about. Sent by its text value; the sheet offers the
// cases in this order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

namespace Reporter {

class Category {
public:
    enum Value : std::uint8_t { fans, sensors, install, other };

    constexpr Category(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static constexpr std::array<Value, 4> allCases{fans, sensors, install, other};
    // The category of a text value; none for any other text.
    static std::optional<Category> from(std::string_view text);

    std::string_view id() const;
    // The localized label: "report.category." and the text value.
    std::string title() const;

private:
    Value value_;
};

}  // namespace Reporter

}  // namespace morvane
