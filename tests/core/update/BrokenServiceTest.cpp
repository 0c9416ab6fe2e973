// Checks and installations against a broken or hostile web service: answers
// without end, stalls, transfers cut off after the head, archives that unpack
// without end or hold a link where the application belongs. Each ends in a
// failure with the right words, keeps the installed bundle whole, leaves
// nothing behind in the private folder, and the next check works.

#include <gtest/gtest.h>

#include "MorvaneFanControl/core/support/BundleInfo.h"
#include "Quellis/l10n/L10n.h"
#include "UpdateInstallFixture.h"

namespace morvane::updatetest {
namespace {

using Answer = LocalWebService::Answer;

// Long enough for a loaded machine to deliver what the service does send.
constexpr std::chrono::milliseconds shortTimeout{1000};

const std::vector<std::string> updateKeys = {"update.checksum",      "update.downloadFailed", "update.noApp",
                                             "update.replaceFailed", "update.signature",      "update.unreadable"};

// A failure in the network's own words: none of the update's own texts.
::testing::AssertionResult inNetworksWords(const UpdatePhase& phase) {
    if (phase.kind() != UpdatePhase::failed) return ::testing::AssertionFailure() << phase << " is no failure";
    const auto& message = phase.message();
    if (message.empty() || message.find("status") != std::string::npos)
        return ::testing::AssertionFailure() << "\"" << message << "\" are not the network's words";
    for (const auto& key : updateKeys) {
        if (message == L10n::text(key)) return ::testing::AssertionFailure() << "\"" << message << "\" is " << key;
    }
    return ::testing::AssertionSuccess();
}

struct CheckCase {
    const char* name;
    Answer answer;
    // The failure's text; none: the network's own words.
    std::optional<std::string> message;
};

TEST_F(UpdaterTest, BrokenAnswersFailTheCheckAndTheNextOneWorks) {
    const Json newer = manifest(runningBuild + 1);
    const auto malformed = L10n::text("update.noServer", {{"status", 200}});
    const std::size_t hugeSize = std::size_t{4} << 30;
    const std::vector<CheckCase> cases = {
        {"huge manifest", Answer::huge(hugeSize), malformed},
        {"endless manifest", Answer::endless(), malformed},
        {"stall on check", {200, newer.dump(), true}, std::nullopt},
        // Even a whole manifest in what did arrive is no answer.
        {"cut after the head", Answer::cutAfter(newer.dump(), 100'000), std::nullopt},
    };
    auto o = options();
    o.networkTimeout = shortTimeout;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = service.received().size();
        service.script(updatePath, {c.answer, {200, newer.dump()}});
        Updater updater(o);
        updater.setAutoInstall(false);

        checkAndWait(updater, true);
        if (c.message) {
            EXPECT_EQ(updater.phase(), UpdatePhase::failure(*c.message));
        } else {
            EXPECT_TRUE(inNetworksWords(updater.phase()));
        }
        EXPECT_FALSE(updater.release());
        // The answer was given up on, not read to its end.
        if (c.answer.delivery == Answer::Delivery::filler) {
            ASSERT_TRUE(service.waitForEnd(before));
            EXPECT_LT(service.received()[before].sent, hugeSize);
        }

        checkAndWait(updater, true);
        EXPECT_EQ(updater.phase(), UpdatePhase::available);
    }
}

struct DownloadCase {
    const char* name;
    // The archive's answer, made from the good archive.
    std::function<Answer(const std::string& good)> answer;
    // The failure's key; none: the network's own words.
    std::optional<std::string> key;
};

TEST_F(UpdateInstallTest, BrokenDownloadsFailAndLeaveTheBundleWhole) {
    const auto requirement = strongRequirement(developmentIdentity);
    const auto good = signedArchive(developmentIdentity);
    const auto unpacked = root() / "made-bomb";
    const auto app = signedBundle(unpacked, newBuild, developmentIdentity);
    // Signed, but unpacking to more than the bounds allow.
    const auto bomb = zipOf([&](ZipWriter& zip) {
        zip.tree(app, "Morvane Fan Control.app");
        zip.zeros("Morvane Fan Control.app/Contents/Resources/padding", std::int64_t{8} << 20);
    });
    // The application's name on a link to another bundle the archive holds,
    // genuinely signed with our own identity.
    const auto other = signedBundle(root() / "made-other", newBuild, developmentIdentity, "Other.app");
    const auto linked = zipOf([&](ZipWriter& zip) {
        zip.tree(other, "Other.app");
        zip.symlink("Morvane Fan Control.app", "Other.app");
    });

    const auto whole = [](const std::string& archive) { return Answer{200, archive}; };
    const std::vector<DownloadCase> cases = {
        {"endless download", [](const std::string&) { return Answer::endless(); }, "update.unreadable"},
        {"stall mid-download", [](const std::string& a) { return Answer::stallAfter(a.substr(0, 10), a.size()); },
         std::nullopt},
        {"cut after the head", [](const std::string& a) { return Answer::cutAfter(a.substr(0, 10), 100'000); },
         std::nullopt},
        {"zip bomb", [&](const std::string&) { return whole(bomb); }, "update.noApp"},
        {"linked application", [&](const std::string&) { return whole(linked); }, "update.signature"},
    };
    const auto bundle = smallInstalledBundle();
    const auto before = readFile(bundle / "Contents/Info.plist");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = c.answer(good);
        const auto& served = answer.delivery == Answer::Delivery::whole ? answer.body : good;
        // The manifest's size would allow far more than the limit.
        serve(answer, sha256(served), {{"size", std::int64_t{1} << 40}});
        auto o = installOptions(requirement);
        o.bundle = bundle;
        o.networkTimeout = shortTimeout;
        o.downloadLimit = std::int64_t{4} << 20;
        o.unpackBounds = {std::int64_t{4} << 20, 1000};
        const auto eventsBefore = updateEvents().size();
        {
            Updater updater(o);
            checkAndInstall(updater);
            if (c.key) {
                EXPECT_EQ(updater.phase(), UpdatePhase::failure(L10n::text(*c.key)));
                const auto events = updateEvents();
                ASSERT_EQ(events.size(), eventsBefore + 1);
                EXPECT_EQ(Json::parse(events.back()),
                          (Json{{"ok", false}, {"to", newBuild}, {"reason", L10n::text(*c.key)}}));
            } else {
                // A download that broke off records nothing.
                EXPECT_TRUE(inNetworksWords(updater.phase()));
                EXPECT_EQ(updateEvents().size(), eventsBefore);
            }
            EXPECT_EQ(terminated, 0);
            // Neither the download nor the unpack folder is left.
            EXPECT_TRUE(fs::is_empty(o.privateFolder));

            // The installed bundle is the one it was, and valid.
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(bundle)));
            EXPECT_EQ(readFile(bundle / "Contents/Info.plist"), before);
            EXPECT_TRUE(CodeIdentity::check(bundle, requirement.text));

            updater.setAutoInstall(false);
            checkAndWait(updater, true);
            EXPECT_EQ(updater.phase(), UpdatePhase::available);
        }
    }
}

}  // namespace
}  // namespace morvane::updatetest
