/*
 * Checks how outside text is cleaned for display. Control and direction characters are removed and
 * line separators become line breaks, while markup and other Unicode pass through. Text is cut at
 * character boundaries, and release notes are bounded in number and length.
 */
#include <gtest/gtest.h>

#include "MorvaneFanControl/core/support/PlainText.h"
#include "MorvaneFanControl/core/update/ReleaseNotes.h"

namespace morvane {
namespace {

TEST(PlainText, ControlAndDirectionCharactersFromOutsideAreTakenOut) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        // A right-to-left override would show "exe.txt" as "txt.exe".
        {"invoice\u202Etxt.exe", "invoicetxt.exe"},
        {"a\u2066b\u2069c\u200Fd\u061Ce", "abcde"},
        {"bell\x07 esc\x1b[31m del\x7f", "bell esc[31m del"},
        {"c1\u0085line", "c1\nline"},
        {"tab\tand\r\nline\u2028sep", "tab\tand\nline\nsep"},
        {"<b>9.9</b> & \"quotes\" stay", "<b>9.9</b> & \"quotes\" stay"},
        {"Ünïcödé 日本語 emoji 👩‍💻", "Ünïcödé 日本語 emoji 👩‍💻"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(PlainText::shown(std::string_view(in)), out) << in;
    // With false, line breaks become spaces.
    EXPECT_EQ(PlainText::shown(std::string_view("one\ntwo"), false), "one two");
}

TEST(PlainText, BoundsCutBetweenCharacters) {
    // bounded() counts characters, not bytes: three are kept, and "…" marks the cut.
    EXPECT_EQ(PlainText::bounded("日本語です", 3), "日本語…");
    EXPECT_EQ(PlainText::bounded("日本語", 3), "日本語");
    // prefix() counts bytes; each "ж" is two bytes in UTF-8, so 5 bytes hold only two whole
    // characters rather than half of a third.
    EXPECT_EQ(PlainText::prefix("жжж", 5), "жж");
    EXPECT_EQ(PlainText::prefix("жжж", 6), "жжж");
}

TEST(ReleaseNotes, AreBoundedInNumberAndLengthAndPlain) {
    const std::vector<std::string> many(2000, "Fixed <b>it</b>");
    const auto shown = ReleaseNotes::shown(many, ReleaseNotes::cardCount);
    // cardCount notes and one "…" entry standing for the 1,999 − cardCount left out.
    ASSERT_EQ(shown.size(), ReleaseNotes::cardCount + 1);
    EXPECT_EQ(shown.front(), "Fixed <b>it</b>");
    EXPECT_EQ(shown.back(), "…");

    const std::string longNote(200'000, 'x');
    // The override character goes, the note is cut at noteLength, and the "\nmore" past the cut is
    // lost.
    const auto one = ReleaseNotes::shown(std::vector<std::string>{"\u202E" + longNote + "\nmore"}, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.front(), std::string(ReleaseNotes::noteLength, 'x') + "…");
    EXPECT_EQ(ReleaseNotes::shown(std::vector<std::string>{"a\nb"}, 3), std::vector<std::string>{"a b"});
    EXPECT_TRUE(ReleaseNotes::shown(std::nullopt, 3).empty());
    // The version is kept as given, markup included, once it is within versionLength.
    EXPECT_EQ(ReleaseNotes::version("<b>9.9</b>"), "<b>9.9</b>");
    EXPECT_EQ(ReleaseNotes::version(std::string(1000, '9')), std::string(ReleaseNotes::versionLength, '9') + "…");
}

}  // namespace
}  // namespace morvane
