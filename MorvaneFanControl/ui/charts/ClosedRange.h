#pragma once
// A closed range of numbers, lower...upper.

namespace morvane {

struct ClosedRange {
    double lower = 0;
    double upper = 0;

    bool operator==(const ClosedRange&) const = default;
};

}  // namespace morvane
