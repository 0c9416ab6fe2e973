/*
 * Clears what an interrupted update can leave behind: the incoming and outgoing neighbours of the
 * bundle, and the unpack folders and zip downloads in the private folder. Each removal ignores its
 * own error, so one failure does not stop the rest.
 */
#include "MorvaneFanControl/core/update/UpdateLeftovers.h"

#include <system_error>

#include "MorvaneFanControl/core/update/BundleReplacement.h"
#include "MorvaneFanControl/core/update/PrivateFolder.h"

namespace morvane::UpdateLeftovers {

namespace fs = std::filesystem;

namespace {

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// "vek-update-" and digits only: the unpack folders, not a private folder of
// the temporary folder ("vek-update-XXXXXX") that another instance may use.
bool unpackFolder(const std::string& name) {
    constexpr std::string_view prefix = "vek-update-";
    // Example: "vek-update-1042" matches, but "vek-update-" alone and "vek-update-a1B2c3" do not.
    if (!startsWith(name, prefix) || name.size() == prefix.size()) return false;
    return name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

bool download(const std::string& name) {
    return startsWith(name, "vek-download-") && name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0;
}

}  // namespace

void remove(const fs::path& bundle, const fs::path& privateFolder) {
    std::error_code ignored;
    // symlink_status does not follow a link, so the neighbours stay unless the bundle is a real
    // folder. A crash between the two renames therefore leaves the outgoing copy alone.
    if (!bundle.empty() && fs::is_directory(fs::symlink_status(bundle, ignored))) {
        fs::remove_all(BundleReplacement::incoming(bundle), ignored);
        fs::remove_all(BundleReplacement::outgoing(bundle), ignored);
    }
    if (privateFolder.empty() || !PrivateFolder::isPrivate(privateFolder)) return;
    for (fs::directory_iterator entry(privateFolder, ignored), end; !ignored && entry != end;
         entry.increment(ignored)) {
        const auto name = entry->path().filename().string();
        if (unpackFolder(name) || download(name)) {
            std::error_code failed;
            // This needs its own error code, because the loop stops as soon as ignored reports an
            // error.
            fs::remove_all(entry->path(), failed);
        }
    }
}

}  // namespace morvane::UpdateLeftovers
