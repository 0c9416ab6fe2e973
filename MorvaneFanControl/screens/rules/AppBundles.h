#pragma once
// Application bundles and running applications of the machine, as the rules
// screen needs them: a picked bundle's identifier and name, the bundle of an
// identifier, its icon, and the running applications for the add menu.

#include <QPixmap>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneFanControl/screens/rules/RuleEditing.h"

namespace morvane::rules {

struct AppBundle {
    std::filesystem::path path;
    std::string bundleID;
    std::string name;  // the folder's name without ".app"
    std::optional<std::filesystem::path> iconFile;
    // Neither an agent (LSUIElement) nor a background program (LSBackgroundOnly).
    bool regular = true;
};

// The bundle at path ("X.app" with "Contents/Info.plist"); none when it is no
// bundle or its Info.plist names no identifier.
std::optional<AppBundle> readBundle(const std::filesystem::path& path);

// Where the rules screen finds applications; tests replace every part.
struct AppSource {
    // The machine's "/Applications"; the open panel starts there.
    std::filesystem::path applicationsFolder;
    // The running applications now.
    std::function<std::vector<WorkspaceApp>()> running;
    // The bundle of an identifier, looked up in applicationsFolder.
    std::optional<AppBundle> locate(const std::string& bundleID) const;
    // The bundle's icon file when it has one that can be read, else the "app" symbol.
    QPixmap icon(const std::string& bundleID, int side, const QColor& symbolColor) const;

    // The simulated machine's folder and workspace.
    static AppSource machine();
};

}  // namespace morvane::rules
