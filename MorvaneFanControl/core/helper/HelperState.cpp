/*
 * Turns a helper state into the text the screens show, through localized keys or the stored
 * failure message, and into a fixed text form for logs and events. The cases without text share
 * one static empty string.
 */
#include "MorvaneFanControl/core/helper/HelperState.h"

#include "Quellis/l10n/L10n.h"

namespace morvane {

// A function-local static, so the references that version() and message() return stay valid for
// the whole run.
const std::string& HelperState::empty() {
    static const std::string none;
    return none;
}

std::string HelperState::title() const {
    switch (case_) {
        case Case::unknown: return L10n::text("helper.checking");
        case Case::missing: return L10n::text("helper.missing");
        case Case::ready: return L10n::text("helper.ready");
        case Case::outdated: return L10n::text("helper.outdated", {{"version", text_}});
        case Case::failed: return text_;
    }
    return {};
}

std::string HelperState::description() const {
    switch (case_) {
        case Case::unknown: return "unknown";
        case Case::missing: return "missing";
        case Case::ready: return "ready";
        case Case::outdated: return "outdated(\"" + text_ + "\")";
        case Case::failed: return "failed(\"" + text_ + "\")";
    }
    return {};
}

}  // namespace morvane
