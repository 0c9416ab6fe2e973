// The installer's command line and AppleScript: exact texts, and hostile paths
// and arguments carried unchanged through the runner's parser and a real /bin/sh.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "MorvaneFanControl/core/helper/InstallerCommand.h"
#include "platform/admin/AdminRunner.h"
#include "platform/admin/AppleScriptSource.h"
#include "tests/support/TemporaryFolder.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using namespace morvane::InstallerCommand;

// Each word is wrapped in single quotes, and an embedded single quote becomes '\'' (close the
// quote, add an escaped quote, reopen), so "it's" gives 'it'\''s'. The empty word still yields a
// pair of quotes, so it stays one argument.
TEST(InstallerCommand, QuotesWordsAndEscapesTheAppleScriptString) {
    EXPECT_EQ(shellWord("plain"), "'plain'");
    EXPECT_EQ(shellWord("it's"), R"('it'\''s')");
    EXPECT_EQ(shellWord(""), "''");
    // The path and every argument are quoted separately and joined by single spaces, even words
    // with nothing special in them; with no arguments only the quoted path remains.
    EXPECT_EQ(commandLine("/A b/install-helper.sh", {"--uninstall"}), "'/A b/install-helper.sh' '--uninstall'");
    EXPECT_EQ(commandLine("/x.sh", {}), "'/x.sh'");
    EXPECT_EQ(appleScript(R"('/a\b"c.sh')", R"(Say "yes" \o/)"),
              R"(do shell script "'/a\\b\"c.sh'" with administrator privileges with prompt "Say 'yes' \o/")");
}

TEST(InstallerCommand, HostilePathsAndArgumentsReachTheScriptUnchanged) {
    // Only a root process runs this, since the skip message says the command is then run directly
    // as root; that way each case really executes the quoted line through /bin/sh.
    if (::geteuid() != 0) GTEST_SKIP() << "runs the command as root directly";
    const testsupport::TemporaryFolder temporary("installer-command");
    const fs::path& base = temporary.path();

    struct Case {
        std::string folder;
        std::vector<std::string> arguments;
    };
    // The folder names and arguments carry blanks, single and double quotes, backslashes and shell
    // syntax ($HOME, backticks, $(), ;, &&, |), which would split, expand or chain if any quoting
    // layer leaked.
    const Case cases[] = {
        {"with blank", {"--uninstall"}},
        {"it's", {"it's", "'", "''"}},
        {"say \"hi\"", {"\"", "a\"b"}},
        {"back\\slash", {"\\", "\\\\", "\\\"", "\\n"}},
        {"all ' \" \\ of them", {"' \" \\", "$HOME `id` $(id) ; && |"}},
    };
    for (const auto& c : cases) {
        const fs::path folder = base / c.folder;
        // The hostile text is also part of the script's own path, so the quoted path must survive
        // both quoting layers for the script to be found at all.
        fs::create_directories(folder);
        const fs::path script = folder / "install-helper.sh";
        // One line per word it was started with: its own path, then its arguments.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\"\n";
        ::chmod(script.c_str(), 0755);

        // The source is built the way the installer builds it: shell quoting first, then
        // AppleScript escaping. runAppleScript has to undo the escaping before /bin/sh sees the
        // line.
        const std::string source = appleScript(commandLine(script, c.arguments), "Prompt");
        const auto result = admin::runAppleScript(source);
        ASSERT_TRUE(result.ok) << c.folder << ": " << result.message;
        // The expected output is the script path and then each argument on a line of its own. It
        // has no trailing newline, so the runner's message must come back without the final
        // newline printf wrote.
        std::string expected = script.string();
        for (const auto& argument : c.arguments) expected += "\n" + argument;
        EXPECT_EQ(result.message, expected) << source;
    }
    fs::remove_all(base);
}

// Parsing the generated AppleScript gives back the prompt with its double quotes already swapped
// for single ones, and the command exactly as it went in.
TEST(InstallerCommand, PromptDoubleQuotesBecomeSingleQuotes) {
    const auto parsed = admin::parseShellScript(appleScript("'/x.sh'", R"(The "Fan" helper needs "rights")"));
    ASSERT_TRUE(std::holds_alternative<admin::ShellScript>(parsed));
    EXPECT_EQ(std::get<admin::ShellScript>(parsed).prompt, "The 'Fan' helper needs 'rights'");
    EXPECT_EQ(std::get<admin::ShellScript>(parsed).command, "'/x.sh'");
}

}  // namespace
}  // namespace morvane
