// The folder downloads and unpacked updates go to is the user's alone.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "MorvaneFanControl/core/update/PrivateFolder.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// Sets XDG_RUNTIME_DIR for the test and puts the old value back.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const fs::path& folder) {
        // The earlier value is saved only when the variable is set; when it was unset, old_ stays
        // empty and the destructor removes the variable instead of leaving the test's folder
        // behind.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (old_) {
            setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }

private:
    // Empty means XDG_RUNTIME_DIR was unset when the guard was made.
    std::optional<std::string> old_;
};

TEST(PrivateFolderTest, TakesTheRuntimeFolderOnlyWhenNobodyElseCanEnterIt) {
    QTemporaryDir scratch;
    const fs::path root = scratch.path().toStdString();
    const auto own = root / "own";
    const auto open = root / "open";
    const auto link = root / "link";
    fs::create_directories(own);
    fs::create_directories(open);
    fs::permissions(own, fs::perms(0700));
    fs::permissions(open, fs::perms(0755));
    // The link points at the 0700 folder, so the test expects the link to be refused even though
    // its target is itself accepted.
    fs::create_directory_symlink(own, link);

    {
        // The inner scope makes the guard restore the variable before the loop sets it again.
        RuntimeFolder runtime(own);
        EXPECT_EQ(PrivateFolder::make(), own);
    }
    // Three runtime folders that must not be taken: one that others can enter (0755), a symbolic
    // link to the private one, and one that does not exist.
    for (const auto& refused : {open, link, root / "missing"}) {
        SCOPED_TRACE(refused.string());
        RuntimeFolder runtime(refused);
        const auto made = PrivateFolder::make();
        ASSERT_TRUE(made);
        EXPECT_NE(*made, refused);
        EXPECT_TRUE(PrivateFolder::isPrivate(*made));
        struct stat info {};
        // lstat looks at the fallback folder itself, not at a link target, and the mask 07777
        // keeps the setuid, setgid and sticky bits, so any extra bit fails the comparison with
        // 0700.
        ASSERT_EQ(::lstat(made->c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        // Removed so no folder made by one case outlives the test.
        fs::remove_all(*made);
    }
}

}  // namespace
}  // namespace morvane
