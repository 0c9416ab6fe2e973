/*
 * Test fixture that builds an Updater wired to a local web service, a manual clock, a per-test
 * defaults file, a private folder and a telemetry instance that shares the same clock. Each test
 * gets a fresh temporary folder, so usage stamps and unpacked files never leak between tests.
 * options() returns a complete option set that tests adjust before constructing the Updater, and
 * checkAndWait runs one check through the event loop until the phase leaves checking. The platform
 * hooks are stubs: administrator runs are always refused, detached starts always report success
 * and terminate does nothing.
 */
#pragma once
// An updater that talks to a local web service, keeps its usage stamps in a
// private defaults file and records into a telemetry instance of its own.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "../MainLoop.h"
#include "MorvaneFanControl/core/services/Telemetry.h"
#include "MorvaneFanControl/core/update/Updater.h"
#include "tests/e2e/support/LocalWebService.h"
#include "tests/support/ManualClock.h"

namespace morvane::updatetest {

// Build number the updater believes it is running; manifests with a higher build count as newer.
inline constexpr std::int64_t runningBuild = 100;
inline const std::string updatePath = "/api/fan-control/update";

// A manifest with every required key; extra keys are merged over it.
inline Json manifest(std::int64_t build, Json extra = Json::object()) {
    // The version string follows the build, e.g. manifest(101) gives version "2.101". The sha256
    // is 64 zero characters, a well-formed hex digest that matches no real archive.
    Json json = {{"version", "2." + std::to_string(build)},
                 {"build", build},
                 {"sha", "abc123"},
                 {"url", "http://127.0.0.1:1/archive.zip"},
                 {"sha256", std::string(64, '0')}};
    // json::update overwrites keys already present, so extra can replace required keys as well as
    // add optional ones.
    json.update(extra);
    return json;
}

// Noon of a calendar day in the local time zone.
inline Date localNoon(int year, int month, int day) {
    // Building from a local date and time keeps day boundaries in the local zone, which matters
    // when the clock is moved across days.
    const QDateTime noon(QDate(year, month, day), QTime(12, 0), Qt::LocalTime);
    return Date(std::chrono::milliseconds(noon.toMSecsSinceEpoch()));
}

class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest() {
        Telemetry::Options telemetryOptions;
        telemetryOptions.clock = &clock;
        // The telemetry reads the fixture's clock, so advancing the clock moves both updater and
        // telemetry time together; clock is declared before telemetry and so exists when the
        // constructor body runs.
        telemetry = std::make_unique<Telemetry>(telemetryOptions);
    }

    Updater::Options options() {
        Updater::Options options;
        // The endpoint points at the local service's base address, where tests register handlers
        // under updatePath.
        options.endpoint = QUrl(QString::fromStdString(service.base() + updatePath));
        options.clock = &clock;
        options.userDefaults = defaultsFile();
        options.runningBuild = runningBuild;
        options.language = [] { return std::string("de"); };
        options.telemetry = telemetry.get();
        options.requirement = [] { return CodeIdentity::Requirement{"identifier \"dev.morvane.fancontrol\"", false}; };
        options.privateFolder = privateFolder();
        // The administrator step always fails with "refused", so any install that needs it stops
        // there.
        options.runAdministrator = [](std::string_view) { return admin::Result{false, "refused"}; };
        options.startDetached = [](const std::string&, const std::vector<std::string>&) { return true; };
        options.terminate = [] {};
        return options;
    }

    std::filesystem::path defaultsFile() const {
        return std::filesystem::path(folder.path().toStdString()) / "defaults.json";
    }
    std::filesystem::path privateFolder() const {
        // Each call creates the folder if needed and restricts it to the owner (0700).
        auto path = std::filesystem::path(folder.path().toStdString()) / "private";
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    // Runs one check to its answer.
    static void checkAndWait(Updater& updater, bool userInitiated) {
        updater.check(userInitiated);
        // spinUntil runs the event loop until the predicate holds; the assertion fails if the
        // check never leaves the checking phase.
        ASSERT_TRUE(spinUntil([&] { return updater.phase() != UpdatePhase::checking; }));
    }

    QTemporaryDir folder;
    testsupport::ManualClock clock{localNoon(2026, 3, 2)};
    // Declared after folder and clock, so it is destroyed before them; telemetry, declared last,
    // is destroyed first.
    LocalWebService service;
    std::unique_ptr<Telemetry> telemetry;
};

}  // namespace morvane::updatetest
