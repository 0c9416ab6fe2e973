// The settings file as the user keeps it: a new one follows the umask, an
// existing one keeps its mode, and a symbolic link leads the save to its target.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/settings/SettingsStore.h"
#include "tests/support/TemporaryFolder.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(SettingsFile, FollowsTheUmaskKeepsItsModeAndIsWrittenThroughALink) {
    const testsupport::TemporaryFolder home("settings-mode");
    Telemetry::Options options;  // never uploads: consent stays off
    options.home = home.path();
    Telemetry telemetry(std::move(options));
    const fs::path file = home / "Morvane Fan Control" / "settings.json";
    Settings settings;
    settings.language = "de";

    const mode_t previous = ::umask(077);
    SettingsStore::save(settings, file, telemetry);
    EXPECT_EQ(modeOf(file), 0600u) << "a new file under umask 077";
    ::umask(022);
    fs::permissions(file, fs::perms(0444));
    SettingsStore::save(settings, file, telemetry);
    EXPECT_EQ(modeOf(file), 0444u) << "a read-only file stays read-only";

    // Kept with the user's other dotfiles, linked from where the application looks.
    const fs::path kept = home / "dotfiles" / "settings.json";
    fs::create_directories(kept.parent_path());
    fs::rename(file, kept);
    fs::permissions(kept, fs::perms(0640));
    fs::create_symlink(kept, file);
    settings.language = "ja";
    SettingsStore::save(settings, file, telemetry);
    ::umask(previous);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(SettingsStore::read(kept).language, "ja");
    EXPECT_EQ(modeOf(kept), 0640u);
    EXPECT_TRUE(telemetry.recentEvents().empty());
}

}  // namespace
}  // namespace morvane
