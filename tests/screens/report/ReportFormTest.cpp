/*
 * Checks the report form's rules through its static checks and canSend: which e-mail texts count
 * as valid, when a message may be sent, how the length limit counts characters, and what a new
 * form holds. Each table test builds plain inputs, runs one call per row and names the row in its
 * failure message, so a failing case can be found from the test output alone.
 */
#include <gtest/gtest.h>

#include "MorvaneFanControl/screens/report/ReportForm.h"

namespace morvane {

namespace {

// Joins times copies of text; used for long texts of many-byte characters, which std::string's
// count constructor cannot build because it repeats only a single char.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(ReportForm, EmailValidity) {
    // 190 letters plus "@mail.org" (9) make 199 characters; the rows after it add one or two
    // letters to cross the 200-character limit the cases expect, and the last row reaches 200
    // characters with é taking two bytes.
    const std::string local(190, 'a');
    const struct {
        std::string email;
        bool valid;
    } cases[] = {
        {"", true},
        {"  \t ", true},
        {"ann@example.org", true},
        {"  ann@example.org\t", true},
        {local + "@mail.org", true},                  // 199 characters
        {local + "@mail.orgx", true},                 // 200
        {local + "@mail.orgxy", false},               // 201
        {"ann@example", false},                       // no dot
        {"ann.example.org", false},                   // no at sign
        {"ann @example.org", false},                  // a space inside
        {"\n", false},                                // line breaks are not trimmed away
        {"ann@example.org\n", true},                  // and are no space character
        {"é@" + std::string(196, 'e') + ".o", true},  // 200 characters, more bytes
    };
    // The address is printed in quotes so that blanks and line breaks in a failing row can be
    // seen.
    for (const auto& c : cases) {
        EXPECT_EQ(ReportForm::emailValid(c.email), c.valid) << '"' << c.email << '"';
    }
}

// The 4000 rows count the leading blank and the trailing line break, so the limit applies to the
// message as typed, not trimmed; the two-byte row is 8000 bytes and still passes, so characters
// are counted, not bytes.
TEST(ReportForm, CanSendNeedsAMessageWithinTheLimitAValidEmailAndNoSendInFlight) {
    const struct {
        const char* name;
        std::string message;
        std::string email;
        bool sending;
        bool canSend;
    } cases[] = {
        {"empty", "", "", false, false},
        {"blanks and line breaks", " \n\t \n ", "", false, false},
        {"a word", "Loud fan", "", false, true},
        {"4000 as typed", " " + std::string(3998, 'x') + "\n", "", false, true},
        {"4001 as typed", " " + std::string(3999, 'x') + "\n", "", false, false},
        {"4000 characters of two bytes", repeated("é", 4000), "", false, true},
        {"bad email", "Loud fan", "ann@example", false, false},
        {"sending", "Loud fan", "", true, false},
    };
    for (const auto& c : cases) {
        // A new form for each row, so no state from one case carries into the next.
        ReportForm form;
        form.message = c.message;
        form.email = c.email;
        form.sending = c.sending;
        EXPECT_EQ(form.canSend(), c.canSend) << c.name;
    }
}

// The limit holds for texts far past it, counted as a reader counts
// (a letter with its combining accent is one character).
TEST(ReportForm, AtMostCountsCharactersUpToTheLimit) {
    // An e followed by a combining acute accent: two code points and three UTF-8 bytes, counted as
    // one character, so 4000 repeats (12000 bytes) are within a limit of 4000.
    const std::string accented = "e\u0301";
    EXPECT_TRUE(ReportForm::atMost(std::string(4000, 'a'), 4000));
    EXPECT_FALSE(ReportForm::atMost(std::string(4001, 'a'), 4000));
    EXPECT_TRUE(ReportForm::atMost(repeated(accented, 4000), 4000));
    EXPECT_FALSE(ReportForm::atMost(repeated(accented, 4001), 4000));
    // Five million characters: the count must still return false for a text far past the limit.
    EXPECT_FALSE(ReportForm::atMost(std::string(5'000'000, 'a'), 4000));
    EXPECT_TRUE(ReportForm::blank(" \n\t "));
    EXPECT_FALSE(ReportForm::blank(" \n x"));
    EXPECT_TRUE(ReportForm::noEmail(" \t "));
    EXPECT_FALSE(ReportForm::noEmail(" a@b.c "));
}

// A form as constructed: category fans, diagnostics on, and nothing shown, pending, sent or
// failed.
TEST(ReportForm, StartsAfresh) {
    const ReportForm form;
    EXPECT_EQ(form.category, Reporter::Category::fans);
    EXPECT_TRUE(form.includeDiagnostics);
    EXPECT_FALSE(form.showDiagnostics || form.sending || form.sentID || form.error);
}

}  // namespace

}  // namespace morvane
