#pragma once
// What a problem report is about. Sent by its text value; the sheet offers the
// cases in this order.

#include <string>

#include "Quellis/support/TextEnum.h"

namespace morvane {

namespace Reporter {

class Category : public TextEnum<Category> {
public:
    TEXT_ENUM_CASES(Category, fans, sensors, install, other)

    // The localized label: "report.category." and the text value.
    std::string title() const;
};

}  // namespace Reporter

}  // namespace morvane
