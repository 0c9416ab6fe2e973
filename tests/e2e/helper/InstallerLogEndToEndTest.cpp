// The helper log the installer script prepares: root's, mode 0644, whatever
// umask the administrator runner hands the script and whatever was there.
// Real processes: the script from the bundle, the supervisor and the helper.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/e2e/support/HelperWorld.h"

namespace {

using namespace e2e;

// The installer run as the runner would run it, under the given umask.
Result installUnder(HelperWorld& world, const std::string& umask) {
    return run("/bin/sh", {"-c", "umask " + umask + " && exec \"$0\"", installer.string()},
               {{"SIMMAC_ROOT", world.root().string()}});
}

TEST(InstallerLog, TheHelperLogIsRootsAndReadableByEveryoneWhateverTheUmask) {
    const struct {
        std::string umask;
        std::optional<mode_t> before;  // a log left by an earlier install, with this mode
    } cases[] = {{"077", std::nullopt}, {"000", std::nullopt}, {"077", 0600}, {"022", 0666}};
    for (const auto& given : cases) {
        SCOPED_TRACE("umask " + given.umask + (given.before ? ", log there already" : ""));
        HelperWorld world;
        if (given.before) {
            ASSERT_EQ(installUnder(world, "022").status, 0);
            ASSERT_EQ(world.install({"--uninstall"}).status, 0);
            ASSERT_EQ(::chmod(world.helperLog().c_str(), *given.before), 0);
        }
        const Result installed = installUnder(world, given.umask);
        ASSERT_EQ(installed.status, 0) << installed.output;
        struct stat log {};
        ASSERT_EQ(::lstat(world.helperLog().c_str(), &log), 0);
        EXPECT_TRUE(S_ISREG(log.st_mode));
        EXPECT_EQ(log.st_mode & 07777, 0644u);
        EXPECT_EQ(log.st_uid, 0u);
        EXPECT_TRUE(eventually([&] { return world.log().find("start: ") != std::string::npos; })) << world.log();
        ASSERT_EQ(world.install({"--uninstall"}).status, 0);
    }
}

TEST(InstallerLog, ALogThatIsASymbolicLinkIsRefused) {
    HelperWorld world;
    ASSERT_EQ(installUnder(world, "022").status, 0);
    ASSERT_EQ(world.install({"--uninstall"}).status, 0);
    const auto elsewhere = world.root() / "elsewhere";
    std::filesystem::remove(world.helperLog());
    std::filesystem::create_symlink(elsewhere, world.helperLog());
    const Result installed = installUnder(world, "022");
    EXPECT_NE(installed.status, 0);
    EXPECT_NE(installed.output.find("not a plain file"), std::string::npos) << installed.output;
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
}

}  // namespace
