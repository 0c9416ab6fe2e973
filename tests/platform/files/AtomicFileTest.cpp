#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
    ASSERT_EQ(files::writeAtomically(file, "second"), std::nullopt);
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
    const auto taken = files::writeAtomically(folder / "taken", "new");
    ASSERT_TRUE(taken.has_value());
    EXPECT_NE(taken->find("taken"), std::string::npos) << *taken;
    // No folder to write in.
    EXPECT_TRUE(files::writeAtomically(folder / "missing" / "file", "new").has_value());
    EXPECT_EQ(contents(file), "old");
    EXPECT_EQ(entries(folder.path()), 2u) << "no temporary file is left beside them";
}

}  // namespace
