// Replacing a bundle: with the user's rights, and as the shell command the
// administrator runner is given, on real files with hostile paths.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "MorvaneFanControl/core/update/BundleReplacement.h"
#include "SignedBundles.h"
#include "platform/admin/AppleScriptSource.h"

namespace morvane::updatetest {
namespace {

namespace fs = std::filesystem;

// Each test works in a fresh QTemporaryDir. hostile() names a folder holding a single quote,
// double quotes, a backslash and two command substitutions, so any unquoted use in the shell
// command would split the path or run touch x.
class BundleReplacementTest : public ::testing::Test {
protected:
    // A folder whose name a shell or AppleScript would take apart.
    fs::path hostile() const { return fs::path(folder.path().toStdString()) / "it's \"a\" \\ $(touch x) `y`"; }

    // A tiny bundle with one file saying which one it is.
    fs::path bundle(const fs::path& at, const std::string& says) {
        // which tells the old bundle from the new after a swap; run with mode 0755 shows whether
        // permissions survive the copy.
        writeFile(at / "Contents/which", says);
        writeFile(at / "Contents/MacOS/run", "#!/bin/sh\n");
        fs::permissions(at / "Contents/MacOS/run", fs::perms(0755));
        return at;
    }

    // Returns the shell's exit code, or -1 when sh did not exit normally.
    static int shell(const std::string& command) {
        QProcess sh;
        sh.start("/bin/sh", {"-c", QString::fromStdString(command)});
        sh.waitForFinished(30'000);
        return sh.exitStatus() == QProcess::NormalExit ? sh.exitCode() : -1;
    }

    QTemporaryDir folder;
};

// The AppleScript given to the administrator runner, parsed back, yields exactly the shell command
// with no second field, so quoting in both layers survives the hostile paths.
TEST_F(BundleReplacementTest, AppleScriptReadsBackAsTheShellCommand) {
    const auto old = hostile() / "Morvane Fan Control.app";
    const auto fresh = hostile() / "unpack" / "Morvane Fan Control.app";
    const auto parsed = admin::parseShellScript(BundleReplacement::appleScript(old, fresh));
    ASSERT_TRUE(std::holds_alternative<admin::ShellScript>(parsed));
    EXPECT_EQ(std::get<admin::ShellScript>(parsed),
              (admin::ShellScript{BundleReplacement::shellCommand(old, fresh), std::nullopt}));
}

TEST_F(BundleReplacementTest, BothWaysSwapInTheNewBundleAndRemoveTheOld) {
    // Runs the swap once in-process and once through /bin/sh; remove_all resets the folder so both
    // passes start from the same two bundles.
    for (const bool asCommand : {false, true}) {
        SCOPED_TRACE(asCommand);
        fs::remove_all(hostile());
        const auto old = bundle(hostile() / "Apps" / "Morvane Fan Control.app", "old");
        const auto fresh = bundle(hostile() / "unpack" / "Morvane Fan Control.app", "new");
        if (asCommand) {
            EXPECT_EQ(shell(BundleReplacement::shellCommand(old, fresh)), 0);
        } else {
            EXPECT_EQ(BundleReplacement::replace(old, fresh), std::nullopt);
        }
        EXPECT_EQ(readFile(old / "Contents/which"), "new");
        EXPECT_EQ(fs::status(old / "Contents/MacOS/run").permissions(), fs::perms(0755));
        // incoming and outgoing name the side copies next to the bundle; neither may remain after
        // a finished swap.
        EXPECT_FALSE(fs::exists(BundleReplacement::incoming(old)));
        EXPECT_FALSE(fs::exists(BundleReplacement::outgoing(old)));
        // Nothing the hostile name could have run.
        EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
    }
}

// The fresh bundle does not exist, so copying it fails: the command exits nonzero, replace()
// returns an error, and the old bundle still says "old".
TEST_F(BundleReplacementTest, FailedCopyLeavesTheOldBundleWhole) {
    for (const bool asCommand : {false, true}) {
        SCOPED_TRACE(asCommand);
        fs::remove_all(hostile());
        const auto old = bundle(hostile() / "Apps" / "Morvane Fan Control.app", "old");
        // Leftovers of an earlier attempt are no obstacle.
        bundle(BundleReplacement::outgoing(old), "stale");
        const auto missing = hostile() / "unpack" / "Morvane Fan Control.app";
        if (asCommand) {
            EXPECT_NE(shell(BundleReplacement::shellCommand(old, missing)), 0);
        } else {
            EXPECT_NE(BundleReplacement::replace(old, missing), std::nullopt);
        }
        EXPECT_EQ(readFile(old / "Contents/which"), "old");
        EXPECT_FALSE(fs::exists(BundleReplacement::incoming(old)));
    }
}

}  // namespace
}  // namespace morvane::updatetest
