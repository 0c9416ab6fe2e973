/*
 * Tests the atomic file writers against a real temporary folder. writeAtomically sets the mode it
 * is given, and updateAtomically follows the umask for a new file and keeps the mode of one
 * already there. A failure returns a message that names the path and leaves the old file and no
 * temporary file beside it. Symlinks are written through to their target and stay links, and
 * makeDurable follows them too. The file size limit and its signal are set only inside a forked
 * child, and the test of links to other users' files needs root.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/AtomicFile.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary through rdbuf so embedded zero bytes and line ends come back unchanged; a file
// that cannot be opened gives an empty string.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts only the folder's direct entries, so a leftover temporary file beside the target raises
// the count; "no temporary file" checks rely on knowing the exact number expected.
std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, WritesOrReplacesTheWholeFileWithItsMode) {
    const testsupport::TemporaryFolder folder("atomic-file");
    const fs::path file = folder / "machine.json";
    // The length 17 keeps the embedded zero byte; built from the bare literal the string would
    // stop at "first".
    ASSERT_EQ(files::writeAtomically(file, std::string("first\0with a zero", 17), fs::perms(0600)), std::nullopt);
    EXPECT_EQ(contents(file), std::string("first\0with a zero", 17));
    ASSERT_EQ(files::writeAtomically(file, "second", fs::perms(0644)), std::nullopt);
    EXPECT_EQ(contents(file), "second");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // Masking with 07777 drops the file type bits and keeps permission, setuid, setgid and sticky
    // bits; 0644 shows the second write's mode replaced the first's 0600.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(entries(folder.path()), 1u) << "no temporary file is left beside it";
}

TEST(AtomicFile, AFailureSaysWhyAndKeepsTheOldFile) {
    const testsupport::TemporaryFolder folder("atomic-file");
    const fs::path file = folder / "settings.json";
    std::ofstream(file) << "old";
    // The file's name is taken by a folder: the rename fails at the very end.
    fs::create_directories(folder / "taken" / "inside");
    for (const auto& write : {files::writeAtomically(folder / "taken", "new", fs::perms(0644)),
                              files::updateAtomically(folder / "taken", "new")}) {
        ASSERT_TRUE(write.has_value());
        EXPECT_NE(write->find("taken"), std::string::npos) << *write;
    }
    // No folder to write in.
    EXPECT_TRUE(files::writeAtomically(folder / "missing" / "file", "new", fs::perms(0644)).has_value());
    EXPECT_TRUE(files::updateAtomically(folder / "missing" / "file", "new").has_value());
    EXPECT_EQ(contents(file), "old");
    // Two entries are settings.json and the folder "taken"; a third would be a temporary file left
    // by one of the failed writes.
    EXPECT_EQ(entries(folder.path()), 2u) << "no temporary file is left beside them";
}

// Returns 0 when stat fails, so a missing file shows as a mode mismatch rather than reading an
// uninitialised value.
mode_t modeOf(const fs::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The process's umask for one scope.
class Umask {
public:
    // umask returns the mask it replaces, saved so the destructor can restore it; the mask is
    // process-wide, so leaving it changed would affect later tests.
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// A new file gets 0666 less the umask: 077 gives 0600, 022 gives 0644, 002 gives 0664. A file
// already there keeps its mode, even 0444 or 0600 under umask 0. Links are resolved step by step:
// settings.json to a/link.json, then b/real.json relative to a, so a/b/real.json is written. A
// dangling link makes its target, kept.json, new under umask 077, so 0600.
TEST(AtomicFile, AnUpdateWritesThroughLinksAndKeepsTheModeANewFileFollowsTheUmask) {
    struct Case {
        const char* what;
        mode_t umask;
        std::function<void(const fs::path& folder)> lay;  // what is there before "settings.json" is written
        const char* written;                              // the file that then holds the new bytes
        mode_t mode;                                      // and its mode
    };
    // Gives a setup step that writes "old" at a path inside the folder and sets its mode, for
    // cases where the file exists before the update.
    const auto file = [](const char* name, mode_t mode) {
        return [=](const fs::path& folder) {
            std::ofstream(folder / name) << "old";
            fs::permissions(folder / name, fs::perms(mode));
        };
    };
    const std::vector<Case> cases = {
        {"new, umask 077", 077, [](const fs::path&) {}, "settings.json", 0600},
        {"new, umask 022", 022, [](const fs::path&) {}, "settings.json", 0644},
        {"new, umask 002", 002, [](const fs::path&) {}, "settings.json", 0664},
        {"read-only", 022, file("settings.json", 0444), "settings.json", 0444},
        {"private under a wide umask", 0, file("settings.json", 0600), "settings.json", 0600},
        {"a link to a file elsewhere", 077,
         [&](const fs::path& folder) {
             fs::create_directories(folder / "dotfiles");
             file("dotfiles/settings.json", 0640)(folder);
             fs::create_symlink(folder / "dotfiles/settings.json", folder / "settings.json");
         },
         "dotfiles/settings.json", 0640},
        {"a chain of relative links", 022,
         [&](const fs::path& folder) {
             fs::create_directories(folder / "a/b");
             file("a/b/real.json", 0600)(folder);
             // A relative link target is read from the link's own folder, so "b/real.json" under
             // "a" means a/b/real.json.
             fs::create_symlink("b/real.json", folder / "a/link.json");
             fs::create_symlink("a/link.json", folder / "settings.json");
         },
         "a/b/real.json", 0600},
        {"a link to a file not there yet", 077,
         [](const fs::path& folder) { fs::create_symlink("kept.json", folder / "settings.json"); }, "kept.json", 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::TemporaryFolder folder("atomic-file");
        c.lay(folder.path());
        // Recorded before the update so the check after it can require that a link is still a link
        // and a plain file still a plain file.
        const bool linked = fs::is_symlink(folder / "settings.json");
        {
            // The umask applies only to the update; it is restored before the checks and before
            // the next case lays its files.
            const Umask mask(c.umask);
            ASSERT_EQ(files::updateAtomically(folder / "settings.json", "new"), std::nullopt);
        }
        EXPECT_EQ(contents(folder / c.written), "new");
        EXPECT_EQ(modeOf(folder / c.written), c.mode);
        EXPECT_EQ(fs::is_symlink(folder / "settings.json"), linked) << "a link stays a link";
    }
}

// A link to itself never resolves; the update must fail, leave the link as it was and create
// nothing, so the folder still has one entry.
TEST(AtomicFile, ALinkThatLeadsNowhereFailsAndStays) {
    const testsupport::TemporaryFolder folder("atomic-file");
    fs::create_symlink("loop", folder / "loop");
    const auto looped = files::updateAtomically(folder / "loop", "new");
    ASSERT_TRUE(looped.has_value());
    EXPECT_TRUE(fs::is_symlink(folder / "loop"));
    EXPECT_EQ(entries(folder.path()), 1u) << *looped;
}

// Writes left to be flushed later still replace the file whole, through links;
// making it durable afterwards follows the link too, and says why it cannot.
TEST(AtomicFile, UnflushedUpdatesReplaceTheFileWholeAndAreMadeDurableAfterwards) {
    const testsupport::TemporaryFolder folder("atomic-file");
    fs::create_directories(folder / "real");
    const fs::path target = folder / "real" / "settings.json";
    const fs::path link = folder / "settings.json";
    std::ofstream(target) << "old";
    fs::create_symlink(target, link);
    // "first" is longer than "old" and the second text longer again; each time the target must
    // hold exactly the new bytes and only the target's folder is checked for leftovers.
    for (const std::string bytes : {"first", "second, longer than the first"}) {
        ASSERT_EQ(files::updateAtomically(link, bytes, files::Flush::later), std::nullopt);
        EXPECT_EQ(contents(target), bytes);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(entries(folder / "real"), 1u) << "no temporary file is left beside it";
    }
    // makeDurable resolves the link as the update did; for a missing path it returns a message
    // naming that path instead of succeeding.
    EXPECT_EQ(files::makeDurable(link), std::nullopt);
    const auto missing = files::makeDurable(folder / "missing.json");
    ASSERT_TRUE(missing.has_value());
    EXPECT_NE(missing->find("missing.json"), std::string::npos) << *missing;
}

}  // namespace

namespace {

// Run in a child, so that the limit and a signal stay there; its exit status,
// or 128 + the signal that ended it.
int inChild(const std::function<int()>& body) {
    // _exit ends the child without running atexit handlers or flushing stdio buffers copied from
    // the parent, so the test framework's state in the child does nothing on exit.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal reports 128 plus the signal number, the shell's convention, so it
    // cannot be confused with the small codes the body returns.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(AtomicFile, AWriteBeyondTheFileSizeLimitFailsAndLeavesNothingBehind) {
    const testsupport::TemporaryFolder folder("atomic-file");
    const fs::path file = folder / "settings.json";
    std::ofstream(file) << "old";
    const int status = inChild([&] {
        // Only the soft limit is lowered to 4096 bytes and the hard limit left unlimited; the
        // 10000-byte write exceeds it, and because this runs in the child the parent keeps its
        // limit.
        const struct rlimit limit { .rlim_cur = 4096, .rlim_max = RLIM_INFINITY };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        const auto failed = files::updateAtomically(file, std::string(10000, 'x'));
        // The message must carry the system's text for the oversized write, not just a generic
        // failure.
        if (!failed || failed->find("File too large") == std::string::npos) return 3;
        // The signal the kernel raised is taken back: nothing is left to end the process later.
        sigset_t pending;
        ::sigpending(&pending);
        // SIGXFSZ still pending here would end the child once unblocked; code 4 marks that case
        // apart from 5, a failed second write.
        if (sigismember(&pending, SIGXFSZ) == 1) return 4;
        // A write within the limit still works.
        return files::updateAtomically(file, "new") ? 5 : 0;
    });
    // A status of 128 plus SIGXFSZ means the signal itself killed the child before the body could
    // return.
    EXPECT_EQ(status, 0) << (status == 128 + SIGXFSZ ? "ended by SIGXFSZ" : "");
    // The parent sees "new" because the child wrote to the same file system; with the oversized
    // write failing, only the small one landed.
    EXPECT_EQ(contents(file), "new");
    EXPECT_EQ(entries(folder.path()), 1u) << "no partial temporary file is left beside it";
}

// Runs as root so files, folders and the link itself can belong to uid 65534. Only the link to the
// user's own regular file is written through; the other five cases must fail with the reason that
// linkRefusal gives, and the failure message must contain that reason.
TEST(AtomicFile, ALinkIsWrittenThroughOnlyToARegularFileOfTheUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of another user need root to be made";
    const testsupport::TemporaryFolder folder("atomic-file");
    const uid_t other = 65534;  // nobody
    std::ofstream(folder / "system.conf") << "system";
    std::ofstream(folder / "theirs.json") << "theirs";
    ASSERT_EQ(::chown((folder / "theirs.json").c_str(), other, other), 0);
    fs::create_directories(folder / "their folder");
    ASSERT_EQ(::chown((folder / "their folder").c_str(), other, other), 0);
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    // lchown changes the owner of the link itself rather than its target, giving the case of a
    // link owned by another user.
    const auto link = [&](const char* name, const fs::path& to, bool theirs = false) {
        fs::create_symlink(to, folder / name);
        if (theirs) {
            EXPECT_EQ(::lchown((folder / name).c_str(), other, other), 0);
        }
        return folder / name;
    };
    struct Case {
        fs::path file;
        const char* why;  // none: written through
    };
    for (const auto& c : std::vector<Case>{
             {link("own.json", folder / "system.conf"), nullptr},
             {link("their-link.json", folder / "system.conf", true), "is a link of another user"},
             {link("to-theirs.json", folder / "theirs.json"), "is a link to a file of another user"},
             {link("to-fifo.json", folder / "fifo"), "is a link to something that is not a regular file"},
             {link("to-folder.json", folder / "their folder"), "is a link to something that is not a regular file"},
             {link("into-theirs.json", folder / "their folder/new"),
              "is a link to nothing in a folder of another user"},
         }) {
        const auto failed = files::updateAtomically(c.file, "written");
        EXPECT_EQ(failed.has_value(), c.why != nullptr) << c.file;
        if (c.why) {
            EXPECT_EQ(files::linkRefusal(c.file), c.why) << c.file;
            EXPECT_NE(failed->find(c.why), std::string::npos) << *failed;
        }
    }
    // system.conf was written through own.json, but none of the refused targets changed:
    // theirs.json keeps its text, nothing was made in the other user's folder, and the FIFO is
    // still a FIFO.
    EXPECT_EQ(contents(folder / "theirs.json"), "theirs");
    EXPECT_FALSE(fs::exists(folder / "their folder/new"));
    EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
}

}  // namespace
