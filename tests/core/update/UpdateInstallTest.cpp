// Installing an update end to end on real files: the archive comes from the
// local web service, the bundles are signed with the build's signing tool, and
// the relaunch is observed, not run.

#include <gtest/gtest.h>

#include <unistd.h>

#include "MorvaneFanControl/core/support/BundleInfo.h"
#include "MorvaneFanControl/core/update/BundleReplacement.h"
#include "Quellis/l10n/L10n.h"
#include "UpdateInstallFixture.h"

namespace morvane::updatetest {
namespace {

TEST_F(UpdateInstallTest, SignedUpdateReplacesTheBundleAndRelaunches) {
    // A copy of the built bundle in the scratch Applications folder, so the real one is never
    // touched.
    const auto bundle = installedBundle();
    const auto archive = signedArchive(developmentIdentity);
    // Any letter case of the manifest's digest matches.
    auto digest = sha256(archive);
    std::transform(digest.begin(), digest.end(), digest.begin(), ::toupper);
    // The size equals the archive's length, so it passes; the "past the size" refusal case sets it
    // one byte lower.
    serve(archive, digest, {{"size", archive.size()}});
    // The requirement pins the leaf certificate hash of the development identity.
    const auto requirement = strongRequirement(developmentIdentity);
    auto o = installOptions(requirement);
    o.bundle = bundle;
    Updater updater(o);
    std::vector<UpdatePhase> phases;
    QObject::connect(&updater, &Updater::changed, [&] { phases.push_back(updater.phase()); });

    checkAndInstall(updater);

    EXPECT_EQ(updater.phase(), UpdatePhase::installing);
    EXPECT_EQ(terminated, 1);
    // The plain replacement worked, so no administrator script was needed.
    EXPECT_TRUE(adminScripts.empty());
    // The new bundle stands where the old one was, whole and validly signed.
    EXPECT_EQ(BundleInfo::read(bundle / "Contents/Info.plist").build(), newBuild);
    EXPECT_TRUE(CodeIdentity::check(bundle, requirement.text));
    // Neither the incoming nor the outgoing path is left after the swap.
    EXPECT_FALSE(fs::exists(BundleReplacement::incoming(bundle)));
    EXPECT_FALSE(fs::exists(BundleReplacement::outgoing(bundle)));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, "/bin/sh");
    // The relaunch waits a second, polls this process's pid with kill -0 every 0.2 s until it has
    // ended, then execs the new bundle's executable.
    EXPECT_EQ(started[0].arguments,
              (std::vector<std::string>{"-c", "sleep 1; while kill -0 " + std::to_string(::getpid()) +
                                                  " 2>/dev/null; do sleep 0.2; done; exec '" + bundle.string() +
                                                  "/Contents/MacOS/MorvaneFanControl'"}));
    // A successful update is recorded once, from build 100 to 101.
    EXPECT_EQ(updateEvents(), (std::vector<std::string>{R"({"from":100,"ok":true,"to":101})"}));
    const std::vector<UpdatePhase> expected = {UpdatePhase::checking, UpdatePhase::available, UpdatePhase::downloading,
                                               UpdatePhase::installing};
    // The phases run straight from checking to installing, with nothing in between.
    EXPECT_EQ(phases, expected);
}

struct RefusalCase {
    const char* name;
    std::string archive;
    std::string digest;
    Json extra;
    int archiveStatus;
    CodeIdentity::Requirement requirement;
    std::string key;
};

TEST_F(UpdateInstallTest, RefusedUpdatesLeaveTheBundleAlone) {
    const auto other = root() / "other-identity";
    ASSERT_TRUE(makeIdentity(other));
    const auto strong = strongRequirement(developmentIdentity);
    const CodeIdentity::Requirement weak{"identifier \"dev.morvane.fancontrol\"", false};
    const auto good = signedArchive(developmentIdentity);
    auto damaged = good;
    // Flipping the lowest bit of the middle byte keeps the length but changes the digest, so it no
    // longer matches sha256(good).
    damaged[damaged.size() / 2] ^= 0x01;
    const auto foreign = signedArchive(other);
    const auto renamed = signedArchive(developmentIdentity, "Other Name.app");
    const std::string page = "<html><body>Not Found</body></html>";

    // A digest mismatch, from damaged bytes or a 404 page, is a checksum failure. Another signer
    // fails the signature check, and so does a weak requirement even with our own signer. A bundle
    // under another name, or bytes that are not a zip, is noApp. A size one byte short of the
    // archive is unreadable.
    const std::vector<RefusalCase> cases = {
        {"one byte changed", damaged, sha256(good), Json::object(), 200, strong, "update.checksum"},
        {"error page", page, sha256(good), Json::object(), 404, strong, "update.checksum"},
        {"another signer", foreign, sha256(foreign), Json::object(), 200, strong, "update.signature"},
        {"another signer, no own certificate", foreign, sha256(foreign), Json::object(), 200, weak, "update.signature"},
        {"our signer, no own certificate", good, sha256(good), Json::object(), 200, weak, "update.signature"},
        {"another name", renamed, sha256(renamed), Json::object(), 200, strong, "update.noApp"},
        {"not a zip", page, sha256(page), Json::object(), 200, strong, "update.noApp"},
        {"past the size", good, sha256(good), {{"size", good.size() - 1}}, 200, strong, "update.unreadable"},
    };
    const auto bundle = installedBundle();
    const auto before = readFile(bundle / "Contents/Info.plist");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.archive, c.digest, c.extra, c.archiveStatus);
        auto o = installOptions(c.requirement);
        o.bundle = bundle;
        Updater updater(o);
        checkAndInstall(updater);
        // The phase carries the localized text for the case's key.
        EXPECT_EQ(updater.phase(), UpdatePhase::failure(L10n::text(c.key)));
        EXPECT_EQ(terminated, 0);
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(readFile(bundle / "Contents/Info.plist"), before);
        // Neither the download nor the unpack folder is left behind.
        EXPECT_TRUE(fs::is_empty(o.privateFolder));
        const auto events = updateEvents();
        ASSERT_FALSE(events.empty());
        // The last update event records the failure with the target build and the same reason, and
        // has no from field.
        EXPECT_EQ(Json::parse(events.back()), (Json{{"ok", false}, {"to", newBuild}, {"reason", L10n::text(c.key)}}));
    }
}

TEST_F(UpdateInstallTest, FailedDownloadShowsTheNetworksWordsAndRecordsNothing) {
    // The archive's address has no service behind it, so the download itself fails.
    const Json release = manifest(newBuild, {{"url", LocalWebService::unused() + "/archive.zip"}});
    service.script(updatePath, {{200, release.dump()}});
    Updater updater(installOptions(strongRequirement(developmentIdentity)));
    checkAndInstall(updater);
    ASSERT_EQ(updater.phase().kind(), UpdatePhase::failed);
    // The message is the network's own, not the generic download failure text, and a failed
    // download records no update event.
    EXPECT_NE(updater.phase().message(), L10n::text("update.downloadFailed"));
    EXPECT_TRUE(updateEvents().empty());
}

TEST_F(UpdateInstallTest, RefusedReplacementAsksForAdministratorRights) {
    const auto archive = signedArchive(developmentIdentity);
    // A bundle whose folder is a file: the plain replacement cannot work.
    writeFile(root() / "not-a-folder", "x");
    // The bundle's parent path runs through a regular file, so nothing can be created there.
    const auto bundle = root() / "not-a-folder" / "Morvane Fan Control.app";
    for (const bool granted : {false, true}) {
        SCOPED_TRACE(granted);
        serve(archive, sha256(archive));
        // runAdministrator returns this answer; when it is false, the result carries the
        // user-cancelled message.
        adminAnswers = granted;
        adminScripts.clear();
        auto o = installOptions(strongRequirement(developmentIdentity));
        o.bundle = bundle;
        Updater updater(o);
        checkAndInstall(updater);
        ASSERT_EQ(adminScripts.size(), 1u);
        // The administrator script is given the bundle and the unpacked copy in
        // privateFolder/vek-update-101.
        const auto unpacked = o.privateFolder / ("vek-update-" + std::to_string(newBuild)) / "Morvane Fan Control.app";
        EXPECT_EQ(adminScripts[0], BundleReplacement::appleScript(bundle, unpacked));
        if (granted) {
            EXPECT_EQ(terminated, 1);
            EXPECT_EQ(started.size(), 1u);
        } else {
            EXPECT_EQ(updater.phase(), UpdatePhase::failure(L10n::text("update.replaceFailed")));
            EXPECT_EQ(terminated, 0);
            // A declined request still empties the private folder.
            EXPECT_TRUE(fs::is_empty(o.privateFolder));
        }
    }
}

TEST_F(UpdateInstallTest, NotRunningFromABundleReplacesNothing) {
    const auto archive = signedArchive(developmentIdentity);
    serve(archive, sha256(archive));
    auto o = installOptions(strongRequirement(developmentIdentity));
    // An empty bundle path means the application is not running from a bundle: the update fails
    // without asking for administrator rights.
    o.bundle.clear();
    Updater updater(o);
    checkAndInstall(updater);
    EXPECT_EQ(updater.phase(), UpdatePhase::failure(L10n::text("update.replaceFailed")));
    EXPECT_TRUE(adminScripts.empty());
    EXPECT_EQ(terminated, 0);
    // Awaited rather than checked once, since the folder only has to end up empty.
    EXPECT_TRUE(spinUntil([&] { return fs::is_empty(o.privateFolder); }));
}

}  // namespace
}  // namespace morvane::updatetest
