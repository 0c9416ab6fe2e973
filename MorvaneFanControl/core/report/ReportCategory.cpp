#include "MorvaneFanControl/core/report/ReportCategory.h"

#include "MorvaneFanControl/core/support/EnumText.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace Reporter {

namespace {

constexpr std::array<std::string_view, 4> ids{"fans", "sensors", "install", "other"};

}  // namespace

std::optional<Category> Category::from(std::string_view text) { return EnumText::from<Category>(ids, text); }

std::string_view Category::id() const { return ids[value_]; }

std::string Category::title() const { return L10n::text("report.category." + std::string(id())); }

}  // namespace Reporter

}  // namespace morvane
