/*
 * Builds the failed phase with its message and names each phase for text output.
 */
#include "MorvaneFanControl/core/update/UpdatePhase.h"

namespace morvane {

UpdatePhase UpdatePhase::failure(std::string message) {
    UpdatePhase phase;
    phase.case_ = failed;
    phase.message_ = std::move(message);
    return phase;
}

// A value outside the enum reads as "idle".
std::string UpdatePhase::name() const {
    switch (case_) {
        case failed: return "failed";
        case idle: return "idle";
        case checking: return "checking";
        case upToDate: return "upToDate";
        case available: return "available";
        case downloading: return "downloading";
        case installing: return "installing";
    }
    return "idle";
}

std::ostream& operator<<(std::ostream& out, const UpdatePhase& phase) {
    out << phase.name();
    // Only failed adds its message: failure("timeout") prints failed(timeout), while
    // UpdatePhase(failed) prints failed().
    if (phase.kind() == UpdatePhase::failed) out << '(' << phase.message() << ')';
    return out;
}

}  // namespace morvane
