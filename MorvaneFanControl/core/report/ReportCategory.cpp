/*
 * Looks up the label by appending the text value to report.category., e.g. report.category.fans.
 */
#include "MorvaneFanControl/core/report/ReportCategory.h"

#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace Reporter {

std::string Category::title() const { return L10n::text("report.category." + std::string(id())); }

}  // namespace Reporter

}  // namespace morvane
