// The settings file as outside hands may leave it: a FIFO, a folder, a huge or
// deeply nested file, a link to what is not the user's, and the temporary
// files of saves that a kill cut short. Each is refused at once and kept as it
// is, the defaults serve, and nothing is copied where others may read it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/settings/SettingsStore.h"
#include "tests/support/TemporaryFolder.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// Each case builds a fresh one: a temporary home, the settings folder already made, and a
// Telemetry rooted there, so recentEvents() shows only what that case reported.
struct SettingsFolder {
    SettingsFolder() : home("hostile-settings"), file(home / "Morvane Fan Control" / "settings.json") {
        fs::create_directories(file.parent_path());
        Telemetry::Options options;  // never uploads: consent stays off
        options.home = home.path();
        telemetry = std::make_unique<Telemetry>(std::move(options));
    }
    // Where keepUnreadable() puts what it keeps for this file.
    fs::path copy() const { return SettingsStore::unreadableCopy(file); }

    testsupport::TemporaryFolder home;
    fs::path file;
    std::unique_ptr<Telemetry> telemetry;
};

// lstat, so a link gives its own inode, not its target's; a missing path gives 0. The same inode
// before and after tells a move from a copy.
ino_t inode(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The permission bits of the entry itself, file-type bits masked off; 0 when it is missing.
mode_t entryModeOf(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// depth opening brackets, then as many closing ones: nested(2) is "[[]]".
std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(SettingsHostileFiles, WhatIsNoUsableFileIsRefusedAtOnceKeptAsItIsAndTheDefaultsServe) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> lay;
        std::string why;
        bool moved;  // kept by moving it aside whole, not by a copy
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "is not a regular file", true},
        {"a folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }, "is a directory", true},
        {"a file above the bound",
         [](const fs::path& f) {
             std::ofstream out(f, std::ios::binary);
             out << "{\"menuBar\": \"rpm\", \"pad\": \"";
             // The pad string alone is largestFile bytes, so with the keys around it the file is
             // past the bound.
             out << std::string(SettingsStore::largestFile, ' ') << "\"}";
         },
         "is larger than " + std::to_string(SettingsStore::largestFile) + " bytes", true},
        {"a profile nested 100 000 deep",
         [](const fs::path& f) {
             // Readable as bytes, so it is kept by a copy and left in place (moved is false),
             // unlike the three cases above.
             std::ofstream(f) << "{\"menuBar\": \"rpm\", \"customProfiles\": [" << nested(100000) << "]}";
         },
         "nests deeper than 32 levels", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsFolder folder;
        c.lay(folder.file);
        const ino_t before = inode(folder.file);
        const auto reading = SettingsStore::load(folder.file);  // returns at once: a FIFO has no writer
        EXPECT_EQ(reading.unreadable, c.why);
        EXPECT_EQ(reading.settings.menuBar, MenuBarDisplay::temperature) << "the defaults";

        // The reason from load() goes into the telemetry message checked at the end of the loop.
        ASSERT_TRUE(SettingsStore::keepUnreadable(folder.file, *reading.unreadable, *folder.telemetry));
        if (c.moved) {
            EXPECT_EQ(inode(folder.copy()), before) << "moved as it is, no copy made";
            // symlink_status, so even a dangling link left behind would count as still there.
            EXPECT_FALSE(fs::exists(fs::symlink_status(folder.file)));
        } else {
            EXPECT_EQ(inode(folder.file), before) << "a readable file stays for the save to replace";
            // A copy of a readable file has the same bytes, so the sizes match.
            EXPECT_EQ(fs::file_size(folder.copy()), fs::file_size(folder.file));
        }
        // The save has to put a regular file where the FIFO, folder or oversized file stood, and a
        // fresh load then has nothing to report.
        SettingsStore::save(reading.settings, folder.file, *folder.telemetry);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.file)));
        EXPECT_EQ(SettingsStore::load(folder.file).unreadable, std::nullopt);
        const auto events = folder.telemetry->recentEvents();
        // Exactly one event per case: the keep reports, and the save after it reports nothing.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]["data"]["place"], "settings_read");
        EXPECT_EQ(events[0]["data"]["message"],
                  "settings.json " + c.why + "; kept as settings.unreadable.json before the defaults replace it");
    }
}

// For each mode, the copy may drop bits but never gain them, and it never keeps group or other
// bits: from 0644 it may be at most 0600, and from 0400 at most 0400.
TEST(SettingsHostileFiles, AKeptCopyIsReadableByNoMoreUsersThanItsFile) {
    for (const mode_t mode : {0644u, 0600u, 0400u}) {
        SettingsFolder folder;
        std::ofstream(folder.file) << "not JSON";
        fs::permissions(folder.file, fs::perms(mode));
        ASSERT_TRUE(SettingsStore::keepUnreadable(folder.file, "is not JSON", *folder.telemetry));
        const mode_t kept = entryModeOf(folder.copy());
        EXPECT_EQ(kept & ~mode, 0u) << std::oct << mode << " gave " << kept;
        EXPECT_EQ(kept & 0077, 0u) << "nobody but the owner reads a kept copy";
    }
}

TEST(SettingsHostileFiles, ALinkToAFileOfAnotherUserIsMovedAsideAndItsTargetLeftAlone) {
    // lchown to a uid other than one's own needs root.
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root to be made";
    SettingsFolder folder;
    // A stand-in for a system file, and another user's link to it in the settings folder.
    const fs::path system = folder.home / "passwd";
    std::ofstream(system) << "root:x:0:0";
    fs::create_symlink(system, folder.file);
    // lchown changes the owner of the link, not of its target.
    ASSERT_EQ(::lchown(folder.file.c_str(), 65534, 65534), 0);

    const auto reading = SettingsStore::load(folder.file);
    EXPECT_EQ(reading.unreadable, "is a link of another user");
    ASSERT_TRUE(SettingsStore::keepUnreadable(folder.file, *reading.unreadable, *folder.telemetry));
    // Keeping the link itself means nothing is read from its target.
    EXPECT_TRUE(fs::is_symlink(folder.copy())) << "the link itself is kept, nothing is copied from its target";
    // The save writes a new regular file in the link's place; the check below shows the target's
    // bytes unchanged.
    SettingsStore::save(reading.settings, folder.file, *folder.telemetry);
    std::ifstream in(system);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "root:x:0:0");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.file)));
    EXPECT_EQ(SettingsStore::load(folder.file).unreadable, std::nullopt);
}

TEST(SettingsHostileFiles, AnUnreadEntryWithinTheBoundsIsWrittenBackAtTheCostOfItsOwnBytes) {
    SettingsFolder folder;
    // Deep enough to cost quadratic time when pretty-printed, within the bound.
    const std::string deep = nested(28);
    std::ofstream(folder.file) << "{\"customProfiles\": [" << deep << "]}";
    const auto reading = SettingsStore::load(folder.file);
    ASSERT_EQ(reading.unreadable, std::nullopt);
    ASSERT_EQ(reading.settings.unread.profiles.size(), 1u);
    SettingsStore::save(reading.settings, folder.file, *folder.telemetry);
    const std::string written = SettingsStore::encode(reading.settings);
    // The written text may exceed the defaults by little more than the entry's raw bytes (56
    // brackets here), not by indentation that grows with each level.
    EXPECT_LT(written.size(), SettingsStore::encode(Settings{}).size() + deep.size() + 16) << written;
    EXPECT_EQ(SettingsStore::load(folder.file).settings.unread.profiles, reading.settings.unread.profiles);
}

TEST(SettingsHostileFiles, TemporaryFilesOfSavesCutShortAreRemovedAndNothingElse) {
    SettingsFolder folder;
    const fs::path dir = folder.file.parent_path();
    std::ofstream(folder.file) << "{}";
    // These two names have exactly six letters or digits after "settings.json.".
    for (const char* name : {"settings.json.Ab3dE9", "settings.json.000000"}) std::ofstream(dir / name) << "{\"cut";
    // Each name kept here breaks that pattern one way: ".bak" and "Ab3dE" are too short, "Ab3d-9"
    // has a hyphen, "other.json" is another stem, and "Ab3dE9x" has seven characters.
    const std::vector<std::string> kept = {"settings.json.bak", "settings.json.Ab3dE", "settings.json.Ab3d-9",
                                           "other.json.Ab3dE9", "settings.json.Ab3dE9x"};
    for (const auto& name : kept) std::ofstream(dir / name) << "keep";
    std::ofstream(folder.home / "elsewhere") << "keep";
    // The link and the folder match the pattern by name and must still stay: only regular files
    // go.
    fs::create_symlink(folder.home / "elsewhere", dir / "settings.json.linkzz");
    fs::create_directories(dir / "settings.json.dirzzz");
    if (::geteuid() == 0) {
        // A matching regular file that belongs to another user must also stay.
        std::ofstream(dir / "settings.json.theirs") << "keep";
        ASSERT_EQ(::chown((dir / "settings.json.theirs").c_str(), 65534, 65534), 0);
    }

    SettingsStore::removeLeftovers(folder.file);
    EXPECT_FALSE(fs::exists(dir / "settings.json.Ab3dE9"));
    EXPECT_FALSE(fs::exists(dir / "settings.json.000000"));
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::is_symlink(dir / "settings.json.linkzz"));
    EXPECT_TRUE(fs::exists(folder.home / "elsewhere"));
    EXPECT_TRUE(fs::is_directory(dir / "settings.json.dirzzz"));
    if (::geteuid() == 0) {
        EXPECT_TRUE(fs::exists(dir / "settings.json.theirs"));
    }
    // The settings file itself is never a leftover.
    EXPECT_TRUE(fs::exists(folder.file));
}

}  // namespace
}  // namespace morvane
