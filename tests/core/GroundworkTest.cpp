/*
 * Unit tests for the app's support code: parsing build numbers and bundle property lists,
 * persisting user defaults, checking service addresses, redacting the home folder, cutting
 * telemetry text, and handing work between a serial queue and the main thread. File-based tests
 * write only inside a QTemporaryDir. The MainThread test uses the QCoreApplication instance's
 * thread and processes its events by hand.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "MorvaneFanControl/core/services/TelemetryEvent.h"
#include "MorvaneFanControl/core/support/BuildNumber.h"
#include "MorvaneFanControl/core/support/BundleInfo.h"
#include "MorvaneFanControl/core/support/HomeRedaction.h"
#include "MorvaneFanControl/core/support/MainThread.h"
#include "MorvaneFanControl/core/support/SerialQueue.h"
#include "MorvaneFanControl/core/support/ServiceAddress.h"
#include "MorvaneFanControl/core/support/UserDefaults.h"

namespace morvane {

namespace fs = std::filesystem;

namespace {

TEST(BuildNumber, OptionalSignThenDigitsWithin64Bits) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // One optional sign, then decimal digits only: leading zeros and the exact int64 limits pass,
    // while one past the maximum, blanks, a decimal point, hex or a second sign fail.
    const Case cases[] = {
        {"57", 57},
        {"+7", 7},
        {"-3", -3},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"1.2", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"0x10", std::nullopt},
        {"+-1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildNumber::parse(c.text), c.value) << '"' << c.text << '"';
}

TEST(BundleInfo, ReadsThePropertyListAndTheVersionKeys) {
    QTemporaryDir folder;
    const fs::path plist = fs::path(folder.path().toStdString()) / "Info.plist";
    // The plist mixes strings, a Boolean and a nested dict; CFBundleVersion "+57" follows the
    // build-number sign rule and reads 57.
    std::ofstream(plist) << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>CFBundleShortVersionString</key><string>1.4.0</string>
  <key>CFBundleVersion</key><string>+57</string>
  <key>LSUIElement</key><true/>
  <key>Nested</key><dict><key>a</key><integer>3</integer></dict>
  <key>VEKCommit</key><string>abc123</string>
</dict></plist>)";
    const auto info = BundleInfo::read(plist);
    EXPECT_EQ(info.version(), "1.4.0");
    EXPECT_EQ(info.build(), 57);
    EXPECT_EQ(info.commit(), "abc123");
    // Values that are not text come back as JSON, the nested dict as an object.
    EXPECT_EQ(*info.value("LSUIElement"), true);
    EXPECT_EQ(*info.value("Nested"), (Json{{"a", 3}}));

    // Missing keys, a build that is no whole number, a build that is no text.
    const BundleInfo empty;
    // An empty bundle reads version "?", build 0 and commit "".
    EXPECT_EQ(empty.version(), "?");
    EXPECT_EQ(empty.build(), 0);
    EXPECT_EQ(empty.commit(), "");
    // A build that is not a whole number, or is a JSON number instead of text, reads 0; a commit
    // that is not text reads "".
    EXPECT_EQ(BundleInfo(Json{{"CFBundleVersion", "1.2"}}).build(), 0);
    EXPECT_EQ(BundleInfo(Json{{"CFBundleVersion", 12}, {"VEKCommit", 5}}).build(), 0);
    EXPECT_EQ(BundleInfo(Json{{"VEKCommit", 5}}).commit(), "");
    // A missing file reads the same as an empty bundle.
    EXPECT_EQ(BundleInfo::read(plist.parent_path() / "missing.plist").version(), "?");
}

TEST(BundleInfo, TheBuiltBundleCarriesItsVersion) {
    // Reads the Info.plist of the built bundle, so this test fails if the build leaves out the
    // version, the build or the commit.
    const auto info = BundleInfo::read(fs::path(MORVANE_BUNDLE_DIR) / "Contents/Info.plist");
    EXPECT_NE(info.version(), "?");
    EXPECT_GE(info.build(), 1);
    EXPECT_TRUE(info.text("VEKCommit").has_value());
}

TEST(UserDefaults, TypedValuesSurviveAndWrongTypesReadAsNone) {
    QTemporaryDir folder;
    // The "sub" folder does not exist yet, so the first write has to create it.
    const fs::path file = fs::path(folder.path().toStdString()) / "sub" / "defaults.json";
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.integer(UserDefaults::runningBuild), std::nullopt);
    // Each setter returns none on success.
    EXPECT_EQ(defaults.setInteger(UserDefaults::runningBuild, 1234), std::nullopt);
    EXPECT_EQ(defaults.setBoolean(UserDefaults::notificationsGranted, true), std::nullopt);
    EXPECT_EQ(defaults.setText(UserDefaults::usageDay, "2026-350"), std::nullopt);

    // A second instance on the same file sees the first one's writes, so the values really go
    // through the file.
    const UserDefaults again(file);
    EXPECT_EQ(again.integer(UserDefaults::runningBuild), 1234);
    EXPECT_EQ(again.boolean(UserDefaults::notificationsGranted), true);
    EXPECT_EQ(again.text(UserDefaults::usageDay), "2026-350");
    // Reading a key through the wrong typed accessor gives none instead of a conversion.
    EXPECT_EQ(again.boolean(UserDefaults::runningBuild), std::nullopt);
    EXPECT_EQ(again.integer(UserDefaults::usageDay), std::nullopt);

    EXPECT_EQ(defaults.remove(UserDefaults::runningBuild), std::nullopt);
    // again sees a removal made through defaults, so its reads are not served from a copy taken at
    // construction.
    EXPECT_EQ(again.integer(UserDefaults::runningBuild), std::nullopt);
    EXPECT_EQ(again.boolean(UserDefaults::notificationsGranted), true);

    // A damaged file reads as empty and is replaced by the next change.
    std::ofstream(file) << "{not json";
    EXPECT_EQ(again.boolean(UserDefaults::notificationsGranted), std::nullopt);
    EXPECT_EQ(defaults.setInteger(UserDefaults::runningBuild, 7), std::nullopt);
    EXPECT_EQ(again.integer(UserDefaults::runningBuild), 7);
}

TEST(UserDefaults, SeveralTextsAtOnceKeepTheOtherKeys) {
    QTemporaryDir folder;
    const fs::path file = fs::path(folder.path().toStdString()) / "defaults.json";
    UserDefaults defaults(file);
    ASSERT_EQ(defaults.setInteger(UserDefaults::runningBuild, 57), std::nullopt);
    ASSERT_EQ(defaults.setText(UserDefaults::usageDay, "2026-03-01"), std::nullopt);

    // Two keys are set in one call, and runningBuild, which the call does not name, keeps its
    // value.
    EXPECT_EQ(defaults.setTexts({{UserDefaults::usageDay, "2026-03-02"}, {UserDefaults::usageWeek, "2026-W10"}}),
              std::nullopt);
    EXPECT_EQ(defaults.text(UserDefaults::usageDay), "2026-03-02");
    EXPECT_EQ(defaults.text(UserDefaults::usageWeek), "2026-W10");
    EXPECT_EQ(defaults.integer(UserDefaults::runningBuild), 57);

    // Nothing to store writes nothing, not even a missing file.
    const fs::path absent = fs::path(folder.path().toStdString()) / "absent.json";
    // An empty set does not even create the file.
    EXPECT_EQ(UserDefaults(absent).setTexts({}), std::nullopt);
    EXPECT_FALSE(fs::exists(absent));
}

TEST(UserDefaults, StandardFileIsInTheUsersDataFolder) {
    // The expected path is built from the test environment's XDG_DATA_HOME.
    const fs::path data = std::getenv("XDG_DATA_HOME");
    EXPECT_EQ(UserDefaults::standardFile(), data / "dev.morvane.fancontrol" / "defaults.json");
}

TEST(ServiceAddress, OnlyHttpsOrLoopbackHttp) {
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"https://updates.morvane.dev", true},
        {"https://updates.morvane.dev/base/", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.9.9.9", true},
        {"http://[::1]:9000", true},
        {"http://localhost:1", true},
        {"http://updates.morvane.dev", false},
        {"http://127.0.0.1.evil.example", false},
        {"ftp://127.0.0.1", false},
        {"file:///etc/passwd", false},
        {"https://user:pw@updates.morvane.dev", false},
        {"https://x.dev/?a=1", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ServiceAddress::accepted(c.text).has_value(), c.accepted) << c.text;
}

TEST(ServiceAddress, EnvironmentOverridesTheBuildsAddress) {
    // Without the variable, the build's own address is used, and its scheme is https.
    unsetenv("MORVANE_SERVICE_URL");
    EXPECT_EQ(ServiceAddress::base().scheme(), "https");
    setenv("MORVANE_SERVICE_URL", "http://127.0.0.1:4567/", 1);
    EXPECT_EQ(ServiceAddress::endpoint("/api/fan-control/telemetry").toString(),
              "http://127.0.0.1:4567/api/fan-control/telemetry");
    // An override that fails the address check is ignored and the https address stays; the
    // variable is removed at the end so later tests see the default.
    setenv("MORVANE_SERVICE_URL", "http://example.com", 1);
    EXPECT_EQ(ServiceAddress::base().scheme(), "https");
    unsetenv("MORVANE_SERVICE_URL");
}

TEST(HomeRedaction, WholePathElementsOnly) {
    struct Case {
        const char* text;
        const char* redacted;
    };
    // Only whole path elements match: /home/anna is left alone, while /home/ann before a slash, a
    // quote or the end of text becomes ~.
    const Case cases[] = {
        {"cannot write /home/ann/.local/share/x", "cannot write ~/.local/share/x"},
        {"/home/ann", "~"},
        {"\"/home/ann\": denied; /home/ann/a", "\"~\": denied; ~/a"},
        {"/home/anna/x", "/home/anna/x"},
        {"nothing here", "nothing here"},
    };
    // The home is given with a trailing slash here and without one below; both forms match.
    for (const auto& c : cases) EXPECT_EQ(HomeRedaction::redact(c.text, "/home/ann/"), c.redacted);
    // A home of "/" or "" changes nothing.
    EXPECT_EQ(HomeRedaction::redact("/x", "/"), "/x");
    EXPECT_EQ(HomeRedaction::redact("/x", ""), "/x");

    Json data = {{"message", "at /home/ann/f"}, {"list", {"/home/ann", 3}}, {"/home/ann", 1}};
    HomeRedaction::redact(data, "/home/ann");
    // String values are redacted, also inside arrays; object keys and numbers are left as they
    // are.
    EXPECT_EQ(data, (Json{{"message", "at ~/f"}, {"list", {"~", 3}}, {"/home/ann", 1}}));
}

TEST(TelemetryEvent, ErrorMessagesAreCutTo500Characters) {
    const std::string ascii(600, 'a');
    // 600 ASCII characters are cut to the first 500.
    EXPECT_EQ(TelemetryEvent::error("settings_save", ascii).data["message"], std::string(500, 'a'));
    std::string wide;
    // 501 copies of a two-byte UTF-8 character, one more than the limit, so the cut has to fall
    // between characters.
    for (int i = 0; i < 501; ++i) wide += "ł";
    const auto cut = TelemetryEvent::cut(wide);
    EXPECT_EQ(cut.size(), 1000u);  // 500 two-byte characters, none split
    EXPECT_EQ(TelemetryEvent::cut("short"), "short");
}

TEST(SerialQueue, RunsInOrderOnItsOwnThreadAndSyncFromWithin) {
    SerialQueue queue("dev.morvane.fancontrol.test");
    std::vector<int> order;
    for (int i = 0; i < 100; ++i) queue.async([&order, i] { order.push_back(i); });
    // sync waits behind the 100 queued async tasks, so order is complete once it returns.
    const auto thread = queue.sync([&] {
        // A sync call from the queue itself runs at once instead of waiting for itself.
        return queue.sync([] { return std::this_thread::get_id(); });
    });
    // The nested sync ran on the queue's own thread, not on the test's.
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_FALSE(queue.isCurrent());
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(MainThread, HopsBackAndDropsWorkWhoseOwnerIsGone) {
    SerialQueue queue(SerialQueue::readQueueLabel);
    auto owner = std::make_unique<QObject>();
    auto shared = std::make_shared<int>(0);
    std::atomic<int> ran{0};
    std::atomic<bool> onMain{false};
    // A hop and a bound handler, made on the main thread and called on the queue.
    const auto hop = MainThread::to(owner.get());
    const auto handler = MainThread::bind(owner.get(), [&](QObject&, int by) { ran += by; });
    auto hopAll = [&] {
        // Each round queues four pieces of main-thread work from the queue: async on a raw owner,
        // async on a weak pointer, the hop and the bound handler.
        queue.sync([&, raw = owner.get(), weak = std::weak_ptr<int>(shared)] {
            MainThread::async(raw, [&] {
                onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
                ++ran;
            });
            MainThread::async(weak, [&](int&) { ++ran; });
            hop([&](QObject&) { ++ran; });
            handler(1);
        });
    };
    hopAll();
    QCoreApplication::processEvents();
    // One processEvents call delivers all four, and the raw-owner task ran on the main thread.
    EXPECT_EQ(ran, 4);
    EXPECT_TRUE(onMain);

    hopAll();
    // The owner and the shared value are destroyed before events are processed, so none of the
    // second round runs and ran stays at 4.
    owner.reset();
    shared.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 4);
}

}  // namespace

}  // namespace morvane
