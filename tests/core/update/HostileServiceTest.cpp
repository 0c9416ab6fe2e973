// Checks and installations against a hostile web service, second round:
// compressed answers, redirects elsewhere, answers that trickle without end,
// manifests that point at files or data, an archive holding an older signed
// build, and what an update leaves behind. Each ends in the application's own
// words with the installed bundle whole.

#include <gtest/gtest.h>

#include "MorvaneFanControl/core/network/BoundedTransfer.h"
#include "MorvaneFanControl/core/support/BundleInfo.h"
#include "MorvaneFanControl/core/update/BundleReplacement.h"
#include "MorvaneFanControl/core/update/UpdateLeftovers.h"
#include "Quellis/l10n/L10n.h"
#include "UpdateInstallFixture.h"
#include "tests/support/Gzip.h"

namespace morvane::updatetest {
namespace {

using Answer = LocalWebService::Answer;

// Network failure texts live under the "network." prefix, e.g. "timeout" looks up
// L10n::text("network.timeout").
std::string networkText(const char* key) { return L10n::text(std::string("network.") + key); }

struct HostileCheckCase {
    const char* name;
    Answer answer;
    // The failure's text; none: the check finds the release.
    std::optional<std::string> message;
};

// Each case is answered once with the hostile answer, then with a good manifest, so the second
// check shows the updater recovers.
TEST_F(UpdaterTest, ChecksRefuseCompressedAnswersRedirectsElsewhereAndTrickles) {
    const Json newer = manifest(runningBuild + 1);
    auto compressed = Answer{200, testsupport::gzip(newer.dump())};
    compressed.headers = {{"Content-Encoding", "gzip"}};
    // A 307 back to the loopback service is followed and finds the manifest at /moved. Redirects
    // leaving it, whether plain http to another host or a file URL, fail with the redirect text.
    const std::vector<HostileCheckCase> cases = {
        {"gzip manifest", compressed, networkText("compressed")},
        {"redirect to plain http elsewhere", Answer::redirect(302, "http://192.0.2.1:9/manifest"),
         networkText("redirect")},
        {"redirect to a file", Answer::redirect(302, "file:///etc/passwd"), networkText("redirect")},
        {"redirect on the loopback service", Answer::redirect(307, service.base() + "/moved"), std::nullopt},
        {"trickle", Answer::trickle(), networkText("timeout")},
    };
    // The target of the one redirect that is followed.
    service.script("/moved", {{200, newer.dump()}});
    auto o = options();
    // A trickle is never silent; the whole answer's deadline ends it.
    o.networkDeadline = std::chrono::milliseconds(1500);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = service.received().size();
        // Two answers per case: the first for the check under test, the second for the recovering
        // check at the end of the loop body.
        service.script(updatePath, {c.answer, {200, newer.dump()}});
        Updater updater(o);
        updater.setAutoInstall(false);

        checkAndWait(updater, true);
        if (c.message) {
            EXPECT_EQ(updater.phase(), UpdatePhase::failure(*c.message));
            // A failed check leaves no release to offer.
            EXPECT_FALSE(updater.release());
        } else {
            EXPECT_EQ(updater.phase(), UpdatePhase::available);
        }
        // Only uncompressed answers are asked for.
        ASSERT_GT(service.received().size(), before);
        // This case's first request sits at index before.
        EXPECT_EQ(service.received()[before].header("Accept-Encoding"), "identity");

        checkAndWait(updater, true);
        EXPECT_EQ(updater.phase(), UpdatePhase::available);
    }
}

TEST_F(UpdaterTest, NetworkFailuresAreShownInTheApplicationsOwnWords) {
    auto o = options();
    // No server listens there, so every language gets the connection failure.
    o.endpoint = QUrl(QString::fromStdString(LocalWebService::unused() + updatePath));
    for (const char* language : {"en", "ru", "ja"}) {
        SCOPED_TRACE(language);
        L10n::set(std::string(language));
        Updater updater(o);
        checkAndWait(updater, true);
        EXPECT_EQ(updater.phase(), UpdatePhase::failure(networkText("noConnection")));
        // Checks a translation exists rather than the bare key.
        EXPECT_NE(networkText("noConnection"), "network.noConnection");
    }
    // Clears the forced language so later tests do not inherit the last one set.
    L10n::set(std::nullopt);
}

// Archive addresses given as file, data, ftp, or plain http to another host make the manifest
// unreadable, shown as noServer with status 200. An https address and the service's own base are
// accepted.
TEST_F(UpdaterTest, AManifestWhoseArchiveIsNoHttpsAddressIsUnreadable) {
    const auto unreadable = L10n::text("update.noServer", {{"status", 200}});
    const std::vector<std::pair<std::string, bool>> cases = {
        {"file:///usr/share/update.zip", false},
        {"data:application/zip;base64,UEsFBgAAAAAAAAAAAAAAAAAAAAAAAA==", false},
        {"http://192.0.2.1/update.zip", false},
        {"ftp://updates.morvane.dev/update.zip", false},
        {"https://updates.morvane.dev/update.zip", true},
        {service.base() + "/update.zip", true},
    };
    for (const auto& [url, accepted] : cases) {
        SCOPED_TRACE(url);
        service.script(updatePath, {{200, manifest(runningBuild + 1, {{"url", url}}).dump()}});
        Updater updater(options());
        updater.setAutoInstall(false);
        checkAndWait(updater, true);
        EXPECT_EQ(updater.phase(), accepted ? UpdatePhase::available : UpdatePhase::failure(unreadable));
    }
}

// Each archive holds some build other than the announced one: older, the running one, or newBuild
// + 1. All fail with wrongBuild naming the announced build, and nothing is terminated.
TEST_F(UpdateInstallTest, AnArchiveThatIsNotTheAnnouncedNewerBuildIsNotInstalled) {
    const auto requirement = strongRequirement(developmentIdentity);
    const auto bundle = smallInstalledBundle();
    const auto before = readFile(bundle / "Contents/Info.plist");
    const std::vector<std::pair<const char*, std::int64_t>> cases = {
        {"an older signed build", 50}, {"the running build", runningBuild}, {"another newer build", newBuild + 1}};
    for (const auto& [name, build] : cases) {
        SCOPED_TRACE(name);
        const auto made = signedBundle(root() / ("made-" + std::to_string(build)), build, developmentIdentity);
        ASSERT_FALSE(made.empty());
        const auto archive = archiveOf(made);
        // The manifest announces build 101.
        serve(archive, sha256(archive));
        auto o = installOptions(requirement);
        o.bundle = bundle;
        Updater updater(o);
        checkAndInstall(updater);

        EXPECT_EQ(updater.phase(), UpdatePhase::failure(L10n::text("update.wrongBuild", {{"build", newBuild}})));
        EXPECT_EQ(terminated, 0);
        EXPECT_TRUE(started.empty());
        // The running build stays, whole and valid.
        EXPECT_EQ(readFile(bundle / "Contents/Info.plist"), before);
        EXPECT_EQ(BundleInfo::read(bundle / "Contents/Info.plist").build(), runningBuild);
        EXPECT_TRUE(CodeIdentity::check(bundle, requirement.text));
        // No incoming copy beside the bundle, so the swap never began.
        EXPECT_FALSE(fs::exists(BundleReplacement::incoming(bundle)));
        EXPECT_TRUE(fs::is_empty(o.privateFolder));
    }
}

// The whole transfer has 1000 ms and must move at least 1024 bytes per second. A trickle falls
// short, so the download ends with the timeout text before the 64-zero checksum is ever compared.
TEST_F(UpdateInstallTest, ADownloadThatTricklesEndsByItsMinimumRate) {
    const auto bundle = smallInstalledBundle();
    const auto before = readFile(bundle / "Contents/Info.plist");
    serve(Answer::trickle(), std::string(64, '0'));
    auto o = installOptions(strongRequirement(developmentIdentity));
    o.bundle = bundle;
    o.networkDeadline = std::chrono::milliseconds(1000);
    // Far more than a byte every 100 ms.
    o.downloadRate = 1024;
    Updater updater(o);
    checkAndInstall(updater);
    EXPECT_EQ(updater.phase(), UpdatePhase::failure(networkText("timeout")));
    EXPECT_EQ(readFile(bundle / "Contents/Info.plist"), before);
    // The spin allows the private folder to be emptied after the failure is reported.
    EXPECT_TRUE(spinUntil([&] { return fs::is_empty(o.privateFolder); }));
}

// A real update must leave the private folder empty after its one termination. Then leftovers are
// planted, and a fresh updater's start() removes those of an update while keeping unrelated files.
TEST_F(UpdateInstallTest, NothingOfAnUpdateStaysBehind) {
    const auto bundle = installedBundle();
    const auto archive = signedArchive(developmentIdentity);
    serve(archive, sha256(archive));
    auto o = installOptions(strongRequirement(developmentIdentity));
    o.bundle = bundle;
    {
        // A successful update leaves no unpack folder in the private folder.
        Updater updater(o);
        checkAndInstall(updater);
        ASSERT_EQ(terminated, 1);
        EXPECT_TRUE(spinUntil([&] { return fs::is_empty(o.privateFolder); }));
    }

    // What a kill in the middle of an update leaves goes at the next start;
    // other files stay.
    const auto incoming = BundleReplacement::incoming(bundle);
    const auto outgoing = BundleReplacement::outgoing(bundle);
    // Planted: both side copies, an unpack folder and a download zip, which are expected to go. A
    // text file sharing the vek-update- prefix and an unrelated zip are expected to stay.
    writeFile(incoming / "Contents/Info.plist", infoPlist(newBuild));
    writeFile(outgoing / "Contents/Info.plist", infoPlist(runningBuild));
    writeFile(o.privateFolder / "vek-update-101/Morvane Fan Control.app/Contents/Info.plist", infoPlist(newBuild));
    writeFile(o.privateFolder / "vek-download-a1B2c3.zip", "PK");
    writeFile(o.privateFolder / "vek-update-notes.txt", "kept");
    writeFile(o.privateFolder / "other.zip", "kept");
    // With the first check an hour away, no check runs during the test; only the leftover removal
    // is exercised.
    o.firstCheck = std::chrono::hours(1);
    Updater updater(o);
    updater.start();
    // The spin allows removal to finish after start() returns.
    EXPECT_TRUE(spinUntil([&] { return !fs::exists(incoming) && !fs::exists(o.privateFolder / "vek-update-101"); }));
    EXPECT_FALSE(fs::exists(outgoing));
    EXPECT_FALSE(fs::exists(o.privateFolder / "vek-download-a1B2c3.zip"));
    EXPECT_TRUE(fs::exists(o.privateFolder / "vek-update-notes.txt"));
    EXPECT_TRUE(fs::exists(o.privateFolder / "other.zip"));
    EXPECT_TRUE(fs::is_directory(bundle));
}

// With the bundle itself missing, the outgoing copy is the only old bundle left, so remove() keeps
// both side copies rather than leave no application at all.
TEST(UpdateLeftovers, TheCopiesBesideAMissingBundleStay) {
    QTemporaryDir folder;
    const fs::path root(folder.path().toStdString());
    const auto bundle = root / "Morvane Fan Control.app";
    // Killed between the two renames: the old bundle is only "outgoing" now.
    writeFile(BundleReplacement::outgoing(bundle) / "Contents/Info.plist", infoPlist(runningBuild));
    writeFile(BundleReplacement::incoming(bundle) / "Contents/Info.plist", infoPlist(newBuild));
    UpdateLeftovers::remove(bundle, {});
    EXPECT_TRUE(fs::exists(BundleReplacement::outgoing(bundle)));
    EXPECT_TRUE(fs::exists(BundleReplacement::incoming(bundle)));
}

}  // namespace
}  // namespace morvane::updatetest
