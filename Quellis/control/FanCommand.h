#pragma once
// The result of one evaluation: a share of every fan's range, or the fans back to macOS.

#include <optional>
#include <ostream>

class FanCommand {
public:
    // 0 = each fan's minimum speed, 100 = its maximum; whoever turns it into rpm clamps it.
    static FanCommand percent(double value) { return FanCommand(value); }
    static FanCommand system() { return FanCommand(std::nullopt); }

    bool isSystem() const { return !percent_; }
    std::optional<double> percentage() const { return percent_; }

    bool operator==(const FanCommand&) const = default;

private:
    explicit FanCommand(std::optional<double> percent) : percent_(percent) {}

    std::optional<double> percent_;
};

inline std::ostream& operator<<(std::ostream& out, const FanCommand& command) {
    if (command.isSystem()) return out << "system";
    return out << "percent(" << *command.percentage() << ")";
}
