#pragma once
// What the updater is doing. A tagged value: failed carries a localized
// message; two phases are equal when they are the same case and, for failed,
// the same text.

#include <cstdint>
#include <ostream>
#include <string>

namespace morvane {

class UpdatePhase {
public:
    enum Case : std::uint8_t { failed, idle, checking, upToDate, available, downloading, installing };

    // Implicit, so that `phase == UpdatePhase::idle` reads naturally. The
    // failed case made this way has an empty message: ask kind() whether a
    // phase failed.
    UpdatePhase(Case value = idle) : case_(value) {}
    // The failed case with its message.
    static UpdatePhase failure(std::string message);

    Case kind() const { return case_; }
    // The message of the failed case; empty for the others.
    const std::string& message() const { return message_; }
    // A download or an installation is under way.
    bool busy() const { return case_ == downloading || case_ == installing; }

    // The case's name ("failed", "upToDate", ...).
    std::string name() const;

    bool operator==(const UpdatePhase&) const = default;

private:
    Case case_;
    std::string message_;
};

// For test failure messages: "failed(text)" or the case's name.
std::ostream& operator<<(std::ostream& out, const UpdatePhase& phase);

}  // namespace morvane
