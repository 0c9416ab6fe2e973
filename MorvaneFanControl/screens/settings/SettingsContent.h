#pragma once
// What the settings page offers and says, apart from its widgets: the
// language entries, the helper's pills and buttons.

#include <optional>
#include <string>
#include <vector>

#include "Quellis/protocol/HelperStatus.h"
#include "Quellis/support/Date.h"

namespace morvane::settingspage {

// One entry of the language picker; code none follows the system.
struct LanguageEntry {
    std::optional<std::string> code;
    std::string label;

    bool operator==(const LanguageEntry&) const = default;
};
// "settings.languageSystem" with the system language's own name first, then
// every supported language by its own name (the code where it has none).
std::vector<LanguageEntry> languageEntries();

// The colour of a pill: the tide text colour or palette accent2.
enum class Tint { tide, accent2 };

struct PillSpec {
    std::string text;
    std::string symbol;
    Tint tint;

    bool operator==(const PillSpec&) const = default;
};
// Version and signature always; reverts from 1 on; the fuse while it holds at now.
std::vector<PillSpec> helperPills(const HelperStatus& status, Date now);

// The helper's two buttons for what the client knows.
struct HelperButtons {
    std::string installTitle;  // "settings.reinstall" when ready, else "helper.install"
    bool installPrimary = true;
    bool showUninstall = false;  // every state but missing
    bool enabled = true;         // both off while the installer runs

    bool operator==(const HelperButtons&) const = default;
};
HelperButtons helperButtons(bool ready, bool missing, bool olderVersion, bool installing);

}  // namespace morvane::settingspage
