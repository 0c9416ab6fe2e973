#include "MorvaneFanControl/core/update/UpdateVerification.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

#include "MorvaneFanControl/core/support/BundleInfo.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "MorvaneFanControl/core/update/ZipExtraction.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

RefusedUpdate refused(std::string message) { return RefusedUpdate{std::move(message)}; }

}  // namespace

std::string sha256Hex(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!in.open(QIODevice::ReadOnly) || !hash.addData(&in)) return {};
    return hash.result().toHex().toStdString();
}

VerificationOutcome verifyAndUnpack(const UpdateVerification& what, const UpdateRelease& release) {
    const auto digest = sha256Hex(what.archive);
    if (digest.empty()) return refused(L10n::text("update.unreadable"));
    if (digest != lowercase(release.sha256)) return refused(L10n::text("update.checksum"));

    // A folder of its own inside the private one, fresh for every attempt.
    const auto folder = what.privateFolder / ("vek-update-" + std::to_string(release.build));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
    fs::permissions(folder, fs::perms::owner_all, ignored);

    const auto refusedHere = [&folder](RefusedUpdate refusal) {
        std::error_code failed;
        fs::remove_all(folder, failed);
        return refusal;
    };

    // An entry that cannot be unpacked, or an archive past the bounds, is not
    // a failure of its own: what is missing shows as a missing application
    // or a broken signature.
    const auto unpacked = ZipExtraction::extract(what.archive, folder, what.bounds);
    if (unpacked.openError) return refusedHere(refused(L10n::text("update.unzip", {{"error", *unpacked.openError}})));

    const auto app = folder / Updater::appName;
    const auto status = fs::symlink_status(app, ignored);
    if (!fs::exists(status)) return refusedHere(refused(L10n::text("update.noApp")));

    // The application itself, not a link to something else the archive holds:
    // the check would follow the link, the replacement would not. Only code
    // pinned to our own certificate is installed: an identifier alone is
    // something anybody can sign with.
    if (!fs::is_directory(status) || !what.requirement.strong || !CodeIdentity::check(app, what.requirement.text))
        return refusedHere(refused(L10n::text("update.signature")));
    // The build the signed application says it is, not the one the manifest
    // announces: an older signed release must not come back as a newer one.
    const auto build = BundleInfo::read(app / "Contents" / "Info.plist").build();
    if (build != release.build || build <= what.runningBuild)
        return refusedHere(refused(L10n::text("update.wrongBuild", {{"build", release.build}})));
    return VerifiedUpdate{app};
}

}  // namespace morvane
