#pragma once
// An updater that installs for real from the local web service: bundles
// signed with the build's signing tool, zip archives of them, and the
// relaunch, the termination and the administrator runner observed, not run.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <functional>
#include <string>
#include <vector>

#include "SignedBundles.h"
#include "UpdaterFixture.h"
#include "ZipWriter.h"

namespace morvane::updatetest {

namespace fs = std::filesystem;

inline constexpr std::int64_t newBuild = runningBuild + 1;

inline std::string sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

struct Started {
    std::string program;
    std::vector<std::string> arguments;
};

class UpdateInstallTest : public UpdaterTest {
protected:
    fs::path root() const { return fs::path(folder.path().toStdString()); }

    // A copy of the built bundle where the running application lives.
    fs::path installedBundle() {
        const auto bundle = root() / "Applications" / "Morvane Fan Control.app";
        fs::create_directories(bundle.parent_path());
        fs::copy(MORVANE_BUNDLE_DIR, bundle, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        return bundle;
    }

    // A small signed bundle of the running build where the running application lives.
    fs::path smallInstalledBundle() {
        const auto bundle = signedBundle(root() / "Applications", runningBuild, developmentIdentity);
        EXPECT_FALSE(bundle.empty());
        return bundle;
    }

    // The bytes of a zip archive written by content.
    std::string zipOf(const std::function<void(ZipWriter&)>& content) {
        const auto zip = root() / "update.zip";
        {
            ZipWriter writer(zip);
            content(writer);
        }
        return readFile(zip);
    }

    // The zip of a bundle, holding it under its own name.
    std::string archiveOf(const fs::path& bundle) {
        return zipOf([&](ZipWriter& writer) { writer.tree(bundle, bundle.filename().string()); });
    }

    std::string signedArchive(const fs::path& signer, const std::string& name = "Morvane Fan Control.app") {
        const auto made = root() / ("made-" + std::to_string(made_++));
        const auto bundle = signedBundle(made, newBuild, signer, name);
        EXPECT_FALSE(bundle.empty());
        return archiveOf(bundle);
    }

    // Serves the manifest and the archive; the manifest names the digest given.
    void serve(const std::string& archive, const std::string& digest, Json extra = Json::object(),
               int archiveStatus = 200) {
        serve(LocalWebService::Answer{archiveStatus, archive}, digest, std::move(extra));
    }
    // Likewise, with the archive's answer as given.
    void serve(const LocalWebService::Answer& archive, const std::string& digest, Json extra = Json::object()) {
        Json release = manifest(newBuild, {{"url", service.base() + "/archive.zip"}, {"sha256", digest}});
        release.update(extra);
        service.script(updatePath, {{200, release.dump()}});
        service.script("/archive.zip", {archive});
    }

    Updater::Options installOptions(const CodeIdentity::Requirement& requirement) {
        auto o = options();
        o.requirement = [requirement] { return requirement; };
        o.startDetached = [this](const std::string& program, const std::vector<std::string>& arguments) {
            started.push_back({program, arguments});
            return true;
        };
        o.terminate = [this] { ++terminated; };
        o.runAdministrator = [this](std::string_view script) {
            adminScripts.emplace_back(script);
            return admin::Result{adminAnswers, adminAnswers ? "" : std::string(admin::userCancelledMessage)};
        };
        return o;
    }

    // Checks in the background (which installs by itself) and waits until the
    // updater is done or asked the application to end.
    void checkAndInstall(Updater& updater) {
        updater.check(false);
        ASSERT_TRUE(spinUntil(
            [&] {
                return terminated > 0 || updater.phase().kind() == UpdatePhase::failed ||
                       updater.phase() == UpdatePhase::upToDate;
            },
            std::chrono::seconds(30)));
    }

    std::vector<std::string> updateEvents() const {
        std::vector<std::string> events;
        for (const auto& record : telemetry->recentEvents()) {
            if (record["type"] == "update") events.push_back(record["data"].dump());
        }
        return events;
    }

    std::vector<Started> started;
    int terminated = 0;
    std::vector<std::string> adminScripts;
    bool adminAnswers = false;
    int made_ = 0;
};

}  // namespace morvane::updatetest
