// Commands run for real through /bin/sh: directly (the tests run as root) and
// through stand-in elevators that behave as pkexec does: one that passes its
// arguments on with an emptied environment, one whose dialog is dismissed
// (exit 126) and one that refuses (exit 127).

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/admin/AdminRunner.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// Skips unless the effective uid is 0, because a Runner without an elevator runs the command
// directly; each test gets its own temporary folder for the elevator scripts.
class AdminRunner : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "the runner's direct path needs root";
        // Kept in an optional so the folder is made only after the root check has passed, and it
        // lasts as long as the fixture.
        temporary_.emplace("admin-test");
        folder_ = temporary_->path();
    }

    // Writes a /bin/sh script with the given body and mode 0755 so it can be executed as the
    // elevator; for "pass-on" the file is "#!/bin/sh\nexec env -i \"$@\"\n".
    fs::path elevator(const std::string& name, const std::string& body) {
        const fs::path path = folder_ / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before chmod and before any test runs the script.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }
    admin::Runner through(const fs::path& program) { return {program, false}; }

    // Builds the one form the parser accepts, escaping only backslash and double quote; "echo
    // \"hi\"" becomes do shell script "echo \"hi\"" with administrator privileges with prompt
    // "Test". Other characters, line breaks included, go in as they stand.
    static std::string script(const std::string& command) {
        std::string source = "do shell script \"";
        for (char c : command) {
            if (c == '\\' || c == '"') source += '\\';
            source += c;
        }
        return source + "\" with administrator privileges with prompt \"Test\"";
    }

    std::optional<testsupport::TemporaryFolder> temporary_;
    fs::path folder_;
};

// On success the message is standard output without its final newline. On failure standard output
// is dropped ("partial" is absent) and the message is standard error plus "(exit status N)", or
// just "exit status 4" when nothing was written there.
TEST_F(AdminRunner, DirectlyAsRootGivesOutputOrTheErrorAndStatus) {
    const auto ok = admin::runAppleScript(script("id -u; echo done"));
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.message, "0\ndone");

    const auto failed = admin::runAppleScript(script("echo partial; echo 'install-helper: no helper' >&2; exit 3"));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "install-helper: no helper (exit status 3)");

    EXPECT_EQ(admin::runAppleScript(script("exit 4")).message, "exit status 4");
    // The shell signals itself, so it ends by SIGTERM (15) rather than exiting and the message
    // reports the signal.
    EXPECT_EQ(admin::runAppleScript(script("kill -TERM $$")).message, "terminated by signal 15");
}

// Without "with administrator privileges" the source is refused as a syntax error, and the marker
// shows nothing was run before parsing succeeded.
TEST_F(AdminRunner, SourceThatDoesNotParseRunsNothing) {
    const fs::path marker = folder_ / "ran";
    const auto result = admin::runAppleScript("do shell script \"touch '" + marker.string() + "'\"");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("syntax error"), std::string::npos) << result.message;
    EXPECT_FALSE(fs::exists(marker));
}

// env -i empties the environment, so HOME prints empty while SIMMAC_ROOT still arrives, showing
// the runner hands it over itself. printf prints each value followed by "|" and id -u then prints
// 0: "/tmp/some machine||0".
TEST_F(AdminRunner, ElevatorGetsTheCommandAndTheMachineRootThroughAnEmptiedEnvironment) {
    const auto passOn = through(elevator("pass-on", "exec env -i \"$@\""));
    ::setenv("SIMMAC_ROOT", "/tmp/some machine", 1);
    const auto result = admin::runAppleScript(script("printf '%s|' \"$SIMMAC_ROOT\" \"$HOME\"; id -u"), passOn);
    ::unsetenv("SIMMAC_ROOT");
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.message, "/tmp/some machine||0");

    // The command's own 126 and 127 are its failures, not the elevator's.
    const auto notFound = admin::runAppleScript(script("exec /nonexistent/program"), passOn);
    EXPECT_FALSE(notFound.ok);
    // sh exits 127 when exec finds no program, the same code a refusing elevator uses; it must be
    // reported as the command's failure and never as the -128 cancellation.
    EXPECT_NE(notFound.message.find("(exit status 127)"), std::string::npos) << notFound.message;
    EXPECT_EQ(notFound.message.find("-128"), std::string::npos);
    const auto notExecutable = admin::runAppleScript(script("echo no >&2; exit 126"), passOn);
    EXPECT_EQ(notExecutable.message, "no (exit status 126)");

    const auto failed = admin::runAppleScript(script("echo bad >&2; exit 2"), passOn);
    EXPECT_EQ(failed.message, "bad (exit status 2)");
}

TEST_F(AdminRunner, DismissedDialogIsUserCancelledAndRefusalIsAFailure) {
    const fs::path marker = folder_ / "ran";
    const std::string command = "touch '" + marker.string() + "'";

    // An elevator that exits 126 with a dismissal message counts as a user cancellation, so the
    // message holds -128.
    const auto dismissed = admin::runAppleScript(
        script(command),
        through(
            elevator("dismissed", "echo 'Error executing command as another user: Request dismissed' >&2; exit 126")));
    EXPECT_FALSE(dismissed.ok);
    EXPECT_NE(dismissed.message.find("-128"), std::string::npos) << dismissed.message;

    const auto refused = admin::runAppleScript(
        script(command),
        through(elevator("refused", "echo 'Error executing command as another user: Not authorized' >&2; exit 127")));
    EXPECT_FALSE(refused.ok);
    // Exit 127 from the elevator is an ordinary failure, reported like a command's: standard error
    // followed by the exit status.
    EXPECT_EQ(refused.message, "Error executing command as another user: Not authorized (exit status 127)");

    // An elevator path that does not exist fails with a message naming it; the marker check after
    // it shows that none of the three elevators ran the command.
    const auto missing = admin::runAppleScript(script(command), through(folder_ / "no-such-elevator"));
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.message.find("no-such-elevator"), std::string::npos) << missing.message;
    EXPECT_FALSE(fs::exists(marker));
}

}  // namespace
