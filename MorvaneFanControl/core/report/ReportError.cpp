/*
 * Maps each report error case to its localized text under report.error.; a value outside the cases
 * gets the invalid text.
 */
#include "MorvaneFanControl/core/report/ReportError.h"

#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace Reporter {

std::string ReportError::text() const {
    switch (value_) {
        case network: return L10n::text("report.error.network");
        case server: return L10n::text("report.error.server");
        case tooMany: return L10n::text("report.error.tooMany");
        case invalid: return L10n::text("report.error.invalid");
    }
    return L10n::text("report.error.invalid");
}

}  // namespace Reporter

}  // namespace morvane
