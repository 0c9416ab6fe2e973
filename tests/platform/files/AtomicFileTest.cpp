#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/AtomicFile.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, WritesOrReplacesTheWholeFileWithItsMode) {
    const testsupport::TemporaryFolder folder("atomic-file");
    const fs::path file = folder / "machine.json";
    ASSERT_EQ(files::writeAtomically(file, std::string("first\0with a zero", 17), fs::perms(0600)), std::nullopt);
    EXPECT_EQ(contents(file), std::string("first\0with a zero", 17));
    ASSERT_EQ(files::writeAtomically(file, "second", fs::perms(0644)), std::nullopt);
    EXPECT_EQ(contents(file), "second");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(entries(folder.path()), 1u) << "no temporary file is left beside it";
}

TEST(AtomicFile, AFailureSaysWhyAndKeepsTheOldFile) {
    const testsupport::TemporaryFolder folder("atomic-file");
    const fs::path file = folder / "settings.json";
    std::ofstream(file) << "old";
    // The file's name is taken by a folder: the rename fails at the very end.
    fs::create_directories(folder / "taken" / "inside");
    for (const auto& write : {files::writeAtomically(folder / "taken", "new", fs::perms(0644)),
                              files::updateAtomically(folder / "taken", "new")}) {
        ASSERT_TRUE(write.has_value());
        EXPECT_NE(write->find("taken"), std::string::npos) << *write;
    }
    // No folder to write in.
    EXPECT_TRUE(files::writeAtomically(folder / "missing" / "file", "new", fs::perms(0644)).has_value());
    EXPECT_TRUE(files::updateAtomically(folder / "missing" / "file", "new").has_value());
    EXPECT_EQ(contents(file), "old");
    EXPECT_EQ(entries(folder.path()), 2u) << "no temporary file is left beside them";
}

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The process's umask for one scope.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

TEST(AtomicFile, AnUpdateWritesThroughLinksAndKeepsTheModeANewFileFollowsTheUmask) {
    struct Case {
        const char* what;
        mode_t umask;
        std::function<void(const fs::path& folder)> lay;  // what is there before "settings.json" is written
        const char* written;                              // the file that then holds the new bytes
        mode_t mode;                                      // and its mode
    };
    const auto file = [](const char* name, mode_t mode) {
        return [=](const fs::path& folder) {
            std::ofstream(folder / name) << "old";
            fs::permissions(folder / name, fs::perms(mode));
        };
    };
    const std::vector<Case> cases = {
        {"new, umask 077", 077, [](const fs::path&) {}, "settings.json", 0600},
        {"new, umask 022", 022, [](const fs::path&) {}, "settings.json", 0644},
        {"new, umask 002", 002, [](const fs::path&) {}, "settings.json", 0664},
        {"read-only", 022, file("settings.json", 0444), "settings.json", 0444},
        {"private under a wide umask", 0, file("settings.json", 0600), "settings.json", 0600},
        {"a link to a file elsewhere", 077,
         [&](const fs::path& folder) {
             fs::create_directories(folder / "dotfiles");
             file("dotfiles/settings.json", 0640)(folder);
             fs::create_symlink(folder / "dotfiles/settings.json", folder / "settings.json");
         },
         "dotfiles/settings.json", 0640},
        {"a chain of relative links", 022,
         [&](const fs::path& folder) {
             fs::create_directories(folder / "a/b");
             file("a/b/real.json", 0600)(folder);
             fs::create_symlink("b/real.json", folder / "a/link.json");
             fs::create_symlink("a/link.json", folder / "settings.json");
         },
         "a/b/real.json", 0600},
        {"a link to a file not there yet", 077,
         [](const fs::path& folder) { fs::create_symlink("kept.json", folder / "settings.json"); }, "kept.json", 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::TemporaryFolder folder("atomic-file");
        c.lay(folder.path());
        const bool linked = fs::is_symlink(folder / "settings.json");
        {
            const Umask mask(c.umask);
            ASSERT_EQ(files::updateAtomically(folder / "settings.json", "new"), std::nullopt);
        }
        EXPECT_EQ(contents(folder / c.written), "new");
        EXPECT_EQ(modeOf(folder / c.written), c.mode);
        EXPECT_EQ(fs::is_symlink(folder / "settings.json"), linked) << "a link stays a link";
    }
}

TEST(AtomicFile, ALinkThatLeadsNowhereFailsAndStays) {
    const testsupport::TemporaryFolder folder("atomic-file");
    fs::create_symlink("loop", folder / "loop");
    const auto looped = files::updateAtomically(folder / "loop", "new");
    ASSERT_TRUE(looped.has_value());
    EXPECT_TRUE(fs::is_symlink(folder / "loop"));
    EXPECT_EQ(entries(folder.path()), 1u) << *looped;
}

// Writes left to be flushed later still replace the file whole, through links;
// making it durable afterwards follows the link too, and says why it cannot.
TEST(AtomicFile, UnflushedUpdatesReplaceTheFileWholeAndAreMadeDurableAfterwards) {
    const testsupport::TemporaryFolder folder("atomic-file");
    fs::create_directories(folder / "real");
    const fs::path target = folder / "real" / "settings.json";
    const fs::path link = folder / "settings.json";
    std::ofstream(target) << "old";
    fs::create_symlink(target, link);
    for (const std::string bytes : {"first", "second, longer than the first"}) {
        ASSERT_EQ(files::updateAtomically(link, bytes, files::Flush::later), std::nullopt);
        EXPECT_EQ(contents(target), bytes);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(entries(folder / "real"), 1u) << "no temporary file is left beside it";
    }
    EXPECT_EQ(files::makeDurable(link), std::nullopt);
    const auto missing = files::makeDurable(folder / "missing.json");
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("missing.json"), std::string::npos) << *missing;
}

}  // namespace
