#pragma once
// The ways a report can fail to go out, and what a send finished with.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace morvane {

namespace Reporter {

class ReportError {
public:
    enum Value : std::uint8_t {
        network,  // no answer from the service
        server,   // the service failed
        tooMany,  // the service refused for rate
        invalid,  // everything else
    };

    constexpr ReportError(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // The localized message: "report.error." and the case name.
    std::string text() const;

private:
    Value value_;
};

// The report id the service gave, or why the report did not go out.
class SendResult {
public:
    static SendResult success(std::string id) { return SendResult(std::move(id)); }
    static SendResult failure(ReportError error) { return SendResult(error); }

    bool ok() const { return std::holds_alternative<std::string>(value_); }
    // The report id; empty on failure.
    std::string id() const { return ok() ? std::get<std::string>(value_) : std::string(); }
    std::optional<ReportError> error() const {
        if (ok()) return std::nullopt;
        return std::get<ReportError>(value_);
    }

    bool operator==(const SendResult& other) const { return value_ == other.value_; }

private:
    explicit SendResult(std::variant<std::string, ReportError> value) : value_(std::move(value)) {}

    std::variant<std::string, ReportError> value_;
};

}  // namespace Reporter

}  // namespace morvane
