// Unpacking update archives: modes are kept, and nothing a hostile archive
// holds ends up outside the unpack folder.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "MorvaneFanControl/core/update/ZipExtraction.h"
#include "SignedBundles.h"
#include "ZipWriter.h"

namespace morvane::updatetest {
namespace {

namespace fs = std::filesystem;

class ZipExtractionTest : public ::testing::Test {
protected:
    // The QTemporaryDir root; it and everything under it are removed when the fixture ends.
    fs::path root() const { return fs::path(folder.path().toStdString()); }
    // The unpack folder sits two levels down, so that escapes have room to land.
    fs::path target() const { return root() / "private" / "unpack"; }

    ZipExtraction::Result extract(const std::function<void(ZipWriter&)>& content,
                                  const ZipExtraction::Bounds& bounds = {}) {
        // The archive is written beside the private folder, not inside the unpack target.
        const auto archive = root() / "archive.zip";
        {
            ZipWriter zip(archive);
            content(zip);
        }
        fs::create_directories(target());
        return ZipExtraction::extract(archive, target(), bounds);
    }

    // Every path below the test folder, but the archive and the unpack folder's content.
    std::vector<std::string> outside() const {
        std::vector<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(root())) {
            const auto relative = item.path().lexically_relative(root()).string();
            // Paths that legitimately exist are skipped; anything else found under the root was
            // written by an escape. The victim folder is skipped here because it is checked for
            // emptiness separately.
            if (relative == "archive.zip" || relative == "private" || relative == "private/unpack" ||
                relative.rfind("private/unpack/", 0) == 0 || relative.rfind("victim", 0) == 0) {
                continue;
            }
            found.push_back(relative);
        }
        return found;
    }

    QTemporaryDir folder;
};

TEST_F(ZipExtractionTest, KeepsModesAndInsideLinks) {
    const auto result = extract([](ZipWriter& zip) {
        zip.folder("App.app", 0755);
        zip.file("App.app/run", "#!/bin/sh\n", 0750);
        zip.file("App.app/data", "x", 0600);
        // A relative link whose target stays inside the unpacked tree must be kept as a link with
        // its text unchanged.
        zip.symlink("App.app/current", "run");
    });
    ASSERT_FALSE(result.openError);
    ASSERT_FALSE(result.entryError) << *result.entryError;
    // 0750 and 0600 differ from the writer's 0644 default, so these checks show the modes come
    // from the archive.
    EXPECT_EQ(fs::status(target() / "App.app/run").permissions(), fs::perms(0750));
    EXPECT_EQ(fs::status(target() / "App.app/data").permissions(), fs::perms(0600));
    EXPECT_EQ(fs::read_symlink(target() / "App.app/current"), "run");
}

TEST_F(ZipExtractionTest, HostileEntriesWriteNothingOutside) {
    // Existing folder that escaping links point at; it must still be empty after each case.
    fs::create_directories(root() / "victim");
    const std::vector<std::pair<const char*, std::function<void(ZipWriter&)>>> cases = {
        {"dot-dot", [](ZipWriter& zip) { zip.file("../escaped", "x"); }},
        {"dot-dot inside", [](ZipWriter& zip) { zip.file("App.app/../../escaped", "x"); }},
        {"absolute", [&](ZipWriter& zip) { zip.file((root() / "escaped").string(), "x"); }},
        {"link out, then through it",
         [](ZipWriter& zip) {
             // target() is root/private/unpack, so "../../victim" from there resolves to
             // root/victim, outside the target.
             zip.symlink("out", "../../victim");
             zip.file("out/escaped", "x");
         }},
        {"absolute link", [&](ZipWriter& zip) { zip.symlink("out", (root() / "victim").string()); }},
        {"link that climbs through an inside link",
         [](ZipWriter& zip) {
             // "here" points at the target itself, so "here/here/../.." becomes target/../..,
             // which is the root; each link alone looks harmless, only following the chain shows
             // the escape.
             zip.symlink("here", ".");
             zip.symlink("out", "here/here/../..");
         }},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        // The target is removed before each case so leftovers of one case cannot hide or fake the
        // result of the next.
        fs::remove_all(target());
        const auto result = extract(content);
        EXPECT_TRUE(result.entryError.has_value());
        EXPECT_EQ(outside(), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(root() / "victim"));
        // What was unpacked before the refusal is gone too.
        EXPECT_TRUE(fs::is_empty(target()));
    }
}

TEST_F(ZipExtractionTest, StopsAtTheBounds) {
    // One MiB of content in all and at most three entries.
    const ZipExtraction::Bounds bounds{1 << 20, 3};
    // Half a MiB, so two such files reach the content bound exactly.
    const std::string half((1 << 20) / 2, '\0');
    struct Case {
        const char* name;
        std::function<void(ZipWriter&)> content;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"right at both bounds",
         [&](ZipWriter& zip) {
             // One folder and two half files: three entries and exactly 1 MiB, both at their limit
             // and so accepted.
             zip.folder("App.app");
             zip.file("App.app/a", half);
             zip.file("App.app/b", half);
         },
         false},
        {"a file larger than all may be", [](ZipWriter& zip) { zip.file("big", std::string(2 << 20, '\0')); }, true},
        {"files larger together",
         [&](ZipWriter& zip) {
             zip.file("a", half);
             zip.file("b", half);
             // Three entries (within the count) but 1 MiB plus one byte of content, one byte over
             // the size bound.
             zip.file("c", "x");
         },
         true},
        {"one entry too many",
         [](ZipWriter& zip) {
             // Four empty folders: no content at all, one entry over the count bound.
             for (const char* name : {"a", "b", "c", "d"}) zip.folder(name);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(target());
        const auto result = extract(c.content, bounds);
        // Exceeding a bound is an entry error; the archive itself still opens.
        EXPECT_FALSE(result.openError);
        EXPECT_EQ(result.entryError.has_value(), c.refused);
        // A refused archive leaves nothing in the target; an accepted one leaves its content
        // there.
        EXPECT_EQ(fs::is_empty(target()), c.refused);
    }
}

TEST_F(ZipExtractionTest, ContentThatIsNoZipIsRefused) {
    const auto archive = root() / "page.html";
    // An HTML page saved where an archive was expected.
    writeFile(archive, "<html>not found</html>");
    fs::create_directories(target());
    const auto result = ZipExtraction::extract(archive, target());
    // The test expects non-zip content to open without error and then be refused as an entry
    // error, not an open error.
    EXPECT_FALSE(result.openError);
    EXPECT_TRUE(result.entryError);
}

}  // namespace
}  // namespace morvane::updatetest
