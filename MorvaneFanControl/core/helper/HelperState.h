#pragma once
// What the application knows about the helper: `outdated`(version),
// `failed`(message), `unknown`, `missing` or `ready`. Two states are equal when
// they are the same case with the same text.

#include <cstdint>
#include <string>

namespace morvane {

class HelperState {
public:
    enum class Case : std::uint8_t { outdated, failed, unknown, missing, ready };

    // unknown
    HelperState() = default;

    static HelperState outdated(std::string version) { return {Case::outdated, std::move(version)}; }
    // message: already localized by whoever sets it.
    static HelperState failed(std::string message) { return {Case::failed, std::move(message)}; }
    static HelperState unknown() { return {}; }
    static HelperState missing() { return {Case::missing, {}}; }
    static HelperState ready() { return {Case::ready, {}}; }

    Case kind() const { return case_; }
    bool isReady() const { return case_ == Case::ready; }
    // The version of `outdated`; empty for the other cases.
    const std::string& version() const { return case_ == Case::outdated ? text_ : empty(); }
    // The message of `failed`; empty for the other cases.
    const std::string& message() const { return case_ == Case::failed ? text_ : empty(); }

    // What the screens show: "helper.checking", "helper.missing", "helper.ready",
    // "helper.outdated" with the version, or the failure message itself.
    std::string title() const;
    // The text form: the case name, and for `outdated` and `failed` the text in
    // double quotation marks between parentheses: failed("The helper is not responding.").
    std::string description() const;

    bool operator==(const HelperState&) const = default;

private:
    HelperState(Case kind, std::string text) : case_(kind), text_(std::move(text)) {}
    static const std::string& empty();

    Case case_ = Case::unknown;
    std::string text_;
};

}  // namespace morvane
