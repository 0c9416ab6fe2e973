/*
 * Works out, without widgets, what the settings page offers: the language picker's entries, the
 * helper's status pills and the state of its two buttons.
 */
#include "MorvaneFanControl/screens/settings/SettingsContent.h"

#include "Quellis/l10n/L10n.h"

namespace morvane::settingspage {

namespace {

std::string languageName(const std::string& code) {
    const auto& names = L10n::names();
    const auto found = names.find(code);
    // A code with no entry in L10n::names() is shown as the code itself.
    return found == names.end() ? code : found->second;
}

}  // namespace

std::vector<LanguageEntry> languageEntries() {
    std::vector<LanguageEntry> entries;
    entries.push_back({std::nullopt, L10n::text("settings.languageSystem", {{"name", languageName(L10n::system())}})});
    for (const std::string& code : L10n::languages()) entries.push_back({code, languageName(code)});
    return entries;
}

std::vector<PillSpec> helperPills(const HelperStatus& status, Date now) {
    std::vector<PillSpec> pills;
    pills.push_back({L10n::text("settings.helperVersion", {{"version", status.version}}), "shippingbox", Tint::tide});
    // Only a client check of exactly "certificate" counts as checked; any other value shows the
    // development-build pill in accent2.
    const bool certificate = status.clientCheck == "certificate";
    pills.push_back({certificate ? L10n::text("settings.signatureChecked") : L10n::text("settings.devBuild"),
                     "checkmark.seal", certificate ? Tint::tide : Tint::accent2});
    if (status.reverts >= 1)
        pills.push_back(
            {L10n::text("settings.reverts", {{"n", status.reverts}}), "arrow.uturn.backward", Tint::accent2});
    // The fuse pill appears only while its end time lies after now; an absent or past time adds
    // none.
    if (status.fuseUntil && *status.fuseUntil > now)
        pills.push_back({L10n::text("settings.fuse"), "flame", Tint::accent2});
    return pills;
}

HelperButtons helperButtons(bool ready, bool missing, bool olderVersion, bool installing) {
    HelperButtons buttons;
    buttons.installTitle = ready ? L10n::text("settings.reinstall") : L10n::text("helper.install");
    // Example: ready with no older version gives false here, a plain button. Ready with an older
    // version gives true, and so does not ready.
    buttons.installPrimary = !(ready && !olderVersion);
    buttons.showUninstall = !missing;
    buttons.enabled = !installing;
    return buttons;
}

}  // namespace morvane::settingspage
