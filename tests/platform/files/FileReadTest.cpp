// Reading a file outside hands may have put there: a FIFO, a folder or a huge
// file is refused at once, without waiting on it and without reading it.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/files/FileRead.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using Problem = files::FileRead::Problem;

TEST(FileRead, OnlyARegularFileWithinTheBoundIsReadAndNothingWaits) {
    const testsupport::TemporaryFolder folder("file-read");
    std::ofstream(folder / "small.json") << "{}";
    std::ofstream(folder / "large.json") << std::string(101, 'x');
    ASSERT_EQ(::mkfifo((folder / "fifo.json").c_str(), 0600), 0);
    fs::create_directories(folder / "folder.json");
    fs::create_symlink("small.json", folder / "link.json");
    struct Case {
        const char* name;
        Problem problem;
        const char* why;
    };
    for (const auto& c : std::vector<Case>{{"small.json", Problem::none, ""},
                                           {"link.json", Problem::none, ""},
                                           {"large.json", Problem::tooLarge, "is larger than 100 bytes"},
                                           {"fifo.json", Problem::special, "is not a regular file"},
                                           {"folder.json", Problem::directory, "is a directory"},
                                           {"missing.json", Problem::missing, "is missing"}}) {
        // No writer ever opens the FIFO: a read that waited for one would hang here.
        const auto read = files::readRegular(folder / c.name, 100);
        EXPECT_EQ(read.problem, c.problem) << c.name;
        EXPECT_EQ(read.why, c.why) << c.name;
        EXPECT_EQ(read.bytes, c.problem == Problem::none ? "{}" : "") << c.name;
    }
    EXPECT_TRUE(fs::is_fifo(folder / "fifo.json")) << "left as it is";
}

}  // namespace
