// The runner reads exactly the form the installer writes, and nothing else.

#include <gtest/gtest.h>

#include "platform/admin/AppleScriptSource.h"

namespace {

using admin::parseShellScript;
using admin::ShellScript;
using admin::SyntaxError;

// Each case pairs a source with the command and optional prompt it must give; the prompt is
// nullopt when the clause is absent and "" when it is present but empty.
TEST(AppleScriptSource, ReadsTheShellScriptForms) {
    struct Case {
        const char* source;
        ShellScript expected;
    };
    const Case cases[] = {
        {R"(do shell script "id -u" with administrator privileges)", {"id -u", std::nullopt}},
        {R"(do shell script "'/a b/x.sh' '--uninstall'" with administrator privileges with prompt "Why?")",
         {"'/a b/x.sh' '--uninstall'", "Why?"}},
        // Every escape AppleScript has, and a line break written as it stands.
        {R"(do shell script "a\"b\\c\nd\re\tf" with administrator privileges)", {"a\"b\\c\nd\re\tf", std::nullopt}},
        {"do shell script \"one\ntwo\" with administrator privileges", {"one\ntwo", std::nullopt}},
        // Blanks and tabs between the words, line breaks around the whole.
        {"\n do  shell\tscript\"x\"with administrator  privileges  with prompt\"\"\n", {"x", ""}},
        {R"(do shell script "" with administrator privileges)", {"", std::nullopt}},
    };
    for (const auto& c : cases) {
        const auto parsed = parseShellScript(c.source);
        // The SyntaxError is read only in the failure message, which is built only when the check
        // fails, so std::get never sees the wrong alternative.
        ASSERT_TRUE(std::holds_alternative<ShellScript>(parsed))
            << c.source << ": " << std::get<SyntaxError>(parsed).message;
        EXPECT_EQ(std::get<ShellScript>(parsed), c.expected) << c.source;
    }
}

// Keywords are lowercase, the prompt clause must come after the privileges clause, strings use
// only double quotes, and nothing may come before or after the single statement.
TEST(AppleScriptSource, RefusesEverythingElse) {
    const char* const sources[] = {
        "",
        R"(do shell script "x")",                                            // no administrator privileges
        R"(do shell script "x" with administrator privileges with prompt)",  // prompt without its string
        R"(do shell script "x" with prompt "p" with administrator privileges)",
        R"(do shell script "x" with administrator privileges and more)",
        R"(do shell script "x" with administrator privileges with prompt "p" extra)",
        R"(do shell scripts "x" with administrator privileges)",
        R"(DO SHELL SCRIPT "x" with administrator privileges)",
        R"(do shell script 'x' with administrator privileges)",
        R"(do shell script "a\qb" with administrator privileges)",  // not an AppleScript escape
        R"(do shell script "x with administrator privileges)",      // never closed
        R"(do shell script "x\" with administrator privileges)",
        R"(tell application "Finder" to do shell script "x" with administrator privileges)",
        "do shell script \"x\" with administrator privileges\ndo shell script \"y\" with administrator privileges",
    };
    for (const char* source : sources) {
        EXPECT_TRUE(std::holds_alternative<SyntaxError>(parseShellScript(source))) << source;
    }
    // Built with std::string so the zero byte is kept; passed as a C string the source would end
    // at "a" and fail for a different reason.
    const std::string withNul = std::string("do shell script \"a") + '\0' + "b\" with administrator privileges";
    EXPECT_TRUE(std::holds_alternative<SyntaxError>(parseShellScript(withNul)));
}

}  // namespace
