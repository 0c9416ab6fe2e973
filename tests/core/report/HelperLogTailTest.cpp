/*
 * Checks Reporter::helperLogTail, which returns the last lines of the helper log named in the
 * fixture's context. It reads only a window of bytes at the end of the file, drops empty lines and
 * any line the window cuts, and gives no value when the file is missing, is a directory or is not
 * valid UTF-8. The helpers build numbered log text and the matching expected lines.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ReportFixture.h"

namespace morvane {

namespace {

class HelperLogTailTest : public ::testing::Test, protected ReportFixture {
protected:
    std::optional<std::vector<std::string>> tail(std::size_t lines = Reporter::helperLogLines) const {
        return Reporter::helperLogTail(lines, context);
    }

    static std::string numbered(int from, int to) {
        std::string text;
        for (int n = from; n < to; ++n) text += "line " + std::to_string(n) + "\n";
        return text;
    }

    static std::vector<std::string> lines(int from, int to) {
        std::vector<std::string> out;
        for (int n = from; n < to; ++n) out.push_back("line " + std::to_string(n));
        return out;
    }
};

TEST_F(HelperLogTailTest, SkipsEmptyLinesKeepsBlankOnesAndTakesTheLast) {
    // Empty lines are skipped, a line of spaces is kept, and a last line without a newline still
    // counts.
    writeLog("a\n\nb\n  \nc\n\nd\ne\n\nf");
    EXPECT_EQ(tail(), (std::vector<std::string>{"a", "b", "  ", "c", "d", "e", "f"}));

    writeLog(numbered(0, 100));
    EXPECT_EQ(tail(), lines(60, 100));
    EXPECT_EQ(tail(0), std::vector<std::string>{});

    // An empty file gives an empty list, not the missing-file result.
    writeLog("");
    EXPECT_EQ(tail(), std::vector<std::string>{});
}

TEST_F(HelperLogTailTest, MissingUnreadableOrNotUtf8GivesNone) {
    EXPECT_EQ(tail(), std::nullopt);
    // A single invalid byte inside the window fails the whole tail.
    writeLog("ok\n\xff\xfe broken\n");
    EXPECT_EQ(tail(), std::nullopt);
    std::filesystem::create_directory(context.helperLog.string() + ".d");
    // A directory at the path gives no value.
    EXPECT_EQ(Reporter::helperLogTail(40, context.helperLog.string() + ".d"), std::nullopt);
}

TEST_F(HelperLogTailTest, AHugeLogIsReadOnlyAtItsEnd) {
    // 50 MB of log, with an invalid byte far from the end that a full read would trip over.
    {
        std::ofstream out(context.helperLog, std::ios::binary);
        const std::string filler = std::string(99, 'x') + "\n";
        out << "\xff\n";
        // The file is about 50 MB: 500,000 lines of 100 bytes after the leading invalid byte. A
        // correct tail means the read starts near the end.
        for (int i = 0; i < 500'000; ++i) out << filler;
        out << numbered(0, 100);
    }
    ASSERT_GT(std::filesystem::file_size(context.helperLog), 50'000'000u);
    EXPECT_EQ(tail(), lines(60, 100));
}

TEST_F(HelperLogTailTest, ALineCutByTheWindowIsLeftOut) {
    const auto window = Reporter::helperLogWindow;
    struct Case {
        const char* name;
        std::string log;
        std::vector<std::string> expected;
    };
    const std::string last = "last line";
    // Each log is sized against helperLogWindow. In the second case the z line, its newline and
    // "last line" add up to exactly the window, so the preceding newline marks a whole line. In
    // the third case the file is one byte longer than the window, which splits the two-byte "é".
    const std::vector<Case> cases = {
        // The window starts in the middle of "long...": that line goes.
        {"cut line", "first\n" + std::string(window, 'y') + "\n" + last + "\n", {last}},
        // The window starts exactly at the beginning of a line: it stays.
        {"window starts a line",
         "first\n" + std::string(window - last.size() - 1, 'z') + "\n" + last,
         {std::string(window - last.size() - 1, 'z'), last}},
        // A multibyte character cut in half belongs to the dropped line.
        {"cut character", "\xC3\xA9" + std::string(window - 5, 'e') + "\n" + "é\n", {"é"}},
        {"one line longer than the window", std::string(window * 2, 'w'), {}},
    };
    // writeLog truncates the file each time, so no case sees the log of an earlier one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeLog(c.log);
        EXPECT_EQ(tail(), c.expected);
    }
}

}  // namespace

}  // namespace morvane
