/*
 * Reads application bundles from their Info.plist and finds them in an applications folder by
 * identifier. readBundle derives the identifier, the name, the icon file and whether the app is
 * regular. locate scans the folder's top-level ".app" entries with readBundle, and both icon and
 * the running-apps function of machine build on locate. File-system checks report through an
 * error_code, so a missing folder or file gives no bundle instead of throwing.
 */
#include "MorvaneFanControl/screens/rules/AppBundles.h"

#include <QImageReader>

#include "MorvaneFanControl/core/support/BundleInfo.h"
#include "MorvaneFanControl/ui/kit/Symbols.h"
#include "Quellis/support/SystemPaths.h"
#include "platform/workspace/Workspace.h"

namespace morvane::rules {

namespace fs = std::filesystem;

namespace {

// True only for a boolean true value; a missing key, a string or a number gives false.
bool flag(const BundleInfo& info, std::string_view key) {
    const Json* value = info.value(key);
    return value && value->is_boolean() && value->get<bool>();
}

}  // namespace

std::optional<AppBundle> readBundle(const fs::path& path) {
    std::error_code error;
    const fs::path plist = path / "Contents" / "Info.plist";
    if (!fs::is_regular_file(plist, error)) return std::nullopt;
    const BundleInfo info = BundleInfo::read(plist);
    const std::optional<std::string> identifier = info.text("CFBundleIdentifier");
    if (!identifier || identifier->empty()) return std::nullopt;

    AppBundle bundle;
    bundle.path = path;
    bundle.bundleID = *identifier;
    // The name comes from the folder, not the plist: "Music.app" gives "Music".
    bundle.name = bundleDisplayName(path.filename().string());
    if (const std::optional<std::string> icon = info.text("CFBundleIconFile"); icon && !icon->empty()) {
        // The icon's name may leave out its extension; it lives in Resources.
        const fs::path resources = path / "Contents" / "Resources";
        // filename drops any folder parts of the plist value. A file found under the name as
        // written is taken first. For example, with only Resources/AppIcon.png present, "AppIcon"
        // falls through to that ".png" file.
        const fs::path named = fs::path(*icon).filename();
        if (fs::is_regular_file(resources / named, error))
            bundle.iconFile = resources / named;
        else if (fs::is_regular_file(resources / (named.string() + ".png"), error))
            bundle.iconFile = resources / (named.string() + ".png");
    }
    // An app is regular unless either key holds a boolean true.
    bundle.regular = !flag(info, "LSUIElement") && !flag(info, "LSBackgroundOnly");
    return bundle;
}

std::optional<AppBundle> AppSource::locate(const std::string& bundleID) const {
    std::error_code error;
    // Only top-level entries are read, and each ".app" entry's plist is parsed on every call. The
    // first match in directory order wins, and an iteration error ends the scan with no result.
    for (fs::directory_iterator entry(applicationsFolder, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->path().extension() != ".app") continue;
        if (std::optional<AppBundle> bundle = readBundle(entry->path()); bundle && bundle->bundleID == bundleID)
            return bundle;
    }
    return std::nullopt;
}

QPixmap AppSource::icon(const std::string& bundleID, int side, const QColor& symbolColor) const {
    // Each call scans the folder again through locate.
    if (const std::optional<AppBundle> bundle = locate(bundleID); bundle && bundle->iconFile) {
        QImageReader reader(QString::fromStdString(bundle->iconFile->string()));
        // The image is scaled to a side-by-side square whatever its own proportions.
        reader.setScaledSize(QSize(side, side));
        const QImage image = reader.read();
        // An icon file that cannot be decoded falls back to the symbol, as a missing one does.
        if (!image.isNull()) return QPixmap::fromImage(image);
    }
    return kit::Symbols::pixmap("app", symbolColor, side);
}

AppSource AppSource::machine() {
    AppSource source;
    source.applicationsFolder = SystemPaths::resolve("/Applications");
    const fs::path folder = source.applicationsFolder;
    // The folder is captured by value and the lambda makes its own lookup source, so it does not
    // refer to the AppSource it is stored in, which is returned by copy.
    source.running = [folder] {
        AppSource lookup;
        lookup.applicationsFolder = folder;
        std::vector<WorkspaceApp> apps;
        for (const workspace::RunningApplication& app :
             workspace::runningApplications().value_or(std::vector<workspace::RunningApplication>{})) {
            WorkspaceApp entry;
            // An empty identifier or name leaves that field unset instead of storing an empty
            // string.
            if (!app.bundleIdentifier.empty()) entry.bundleID = app.bundleIdentifier;
            if (!app.localizedName.empty()) entry.localizedName = app.localizedName;
            // The simulated workspace knows no activation policy; the bundle tells it.
            if (entry.bundleID)
                if (const std::optional<AppBundle> bundle = lookup.locate(*entry.bundleID))
                    entry.regular = bundle->regular;
            apps.push_back(std::move(entry));
        }
        return apps;
    };
    return source;
}

}  // namespace morvane::rules
