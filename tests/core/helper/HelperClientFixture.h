/*
 * Test fixtures for HelperClient, wired so the test decides every outside effect. HelperClientTest
 * builds Options whose hooks lead back into the fixture: each connect makes a new FakeConnection
 * appended to connections, AppleScript goes to runner, telemetry goes to events, and timed work
 * goes to delayed until runDelayed runs it. A FakeConnection either queues each call until the
 * test answers or fails it, answers it at once from the answers map, or answers it on its own
 * thread per fromThread. Replies reach the client's main thread only when drain processes queued
 * events. TearDown destroys the client before that final drain.
 */
#pragma once
// A helper client wired to fakes: connections whose calls the test answers or
// fails by hand (from any thread), a machine root where the installed helper
// exists or not, recorded telemetry, delayed work that runs only when the test
// says so, and an installer runner the test controls.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "MorvaneFanControl/core/helper/HelperClient.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/protocol/HelperInfo.h"
#include "tests/support/TemporaryFolder.h"

namespace morvane {
// Found by gtest through argument-dependent lookup, so failing comparisons of HelperState print
// its description() text.
inline void PrintTo(const HelperState& state, std::ostream* out) { *out << state.description(); }
}  // namespace morvane

namespace morvane::helpertest {

using morvane::HelperClient;
using morvane::HelperConnection;
using State = morvane::HelperState;

class FakeConnection final : public HelperConnection {
public:
    // One queued call with the callbacks the test later invokes through answer or fail.
    struct Call {
        std::string operation;
        std::string payload;
        Reply reply;
        Failure failed;
    };

    // Joins every thread started by send for fromThread operations, so their callbacks finish
    // before the connection is destroyed.
    ~FakeConnection() override {
        for (auto& thread : threads) thread.join();
    }

    void setInvalidationHandler(Failure handler) override { invalidation = std::move(handler); }
    void resume() override { resumed = true; }
    // Three routes, checked in order: fromThread, then answers, then the queue. Every route
    // appends the operation to sent. An automatic answer runs the reply synchronously inside send,
    // with the mutex held.
    void send(std::string_view operation, std::string payload, Reply reply, Failure failed) override {
        std::lock_guard lock(mutex);
        if (auto threaded = fromThread.find(std::string(operation)); threaded != fromThread.end()) {
            // The callbacks move into the thread. true replies with none, and false fails with
            // "closed".
            threads.emplace_back([reply = std::move(reply), failed = std::move(failed), ok = threaded->second] {
                if (ok)
                    reply(std::nullopt);
                else
                    failed("closed");
            });
            sent.push_back(std::string(operation));
            return;
        }
        if (auto automatic = answers.find(std::string(operation)); automatic != answers.end()) {
            reply(automatic->second);
            sent.push_back(std::string(operation));
            return;
        }
        calls.push_back({std::string(operation), std::move(payload), std::move(reply), std::move(failed)});
        sent.push_back(std::string(operation));
    }
    void invalidate() override { invalidated = true; }

    // Answers or fails the oldest waiting call of the operation.
    void answer(std::string_view operation, std::optional<std::string> reply) {
        // The reply runs on the test's thread; the client is expected to hop the result to the
        // main thread, which is why tests drain afterwards.
        take(operation).reply(std::move(reply));
    }
    void fail(std::string_view operation, const std::string& error) { take(operation).failed(error); }
    // Calls the handler the client registered, as if the connection had closed. A handler must
    // have been set.
    void end(const std::string& error) { invalidation(error); }
    std::size_t waiting() {
        std::lock_guard lock(mutex);
        return calls.size();
    }

    // Guards calls and sent for send, take and waiting. Code reading sent from another thread must
    // lock it too.
    std::mutex mutex;
    std::vector<Call> calls;
    std::vector<std::string> sent;
    // Operations answered at once with the value.
    std::map<std::string, std::optional<std::string>> answers;
    // Operations answered with none (true) or failed (false) on a thread of
    // their own, as the connection queue does.
    std::map<std::string, bool> fromThread;
    std::vector<std::thread> threads;
    Failure invalidation;
    bool resumed = false;
    bool invalidated = false;

private:
    // Scans from the front, so among several calls of one operation the oldest is taken. If there
    // is none, a gtest failure is recorded and a call with no-op callbacks is returned so the test
    // continues.
    Call take(std::string_view operation) {
        std::lock_guard lock(mutex);
        for (auto call = calls.begin(); call != calls.end(); ++call) {
            if (call->operation != operation) continue;
            Call taken = std::move(*call);
            calls.erase(call);
            return taken;
        }
        ADD_FAILURE() << "no waiting call " << operation;
        return {std::string(operation), {}, [](std::optional<std::string>) {}, [](const std::string&) {}};
    }
};

class HelperClientTest : public ::testing::Test {
protected:
    // English tables make the expected texts comparable, and by default the helper file exists
    // under the root.
    void SetUp() override {
        L10n::set("en");
        root = folder.path();
        setInstalled(true);
    }
    // The client goes first; the drain then delivers any hops still queued for it, and they must
    // find it gone.
    void TearDown() override {
        client.reset();
        drain();
        L10n::set(std::nullopt);
    }

    // The hooks read runner, script and events through this when called, so later changes to them
    // still apply. releaseWait, however, is copied here and must be set before make.
    HelperClient::Options options() {
        HelperClient::Options o;
        o.machineRoot = root;
        o.connect = [this] {
            connections.push_back(std::make_shared<FakeConnection>());
            return connections.back();
        };
        o.runAppleScript = [this](std::string_view source) { return runner(source); };
        o.installerScript = [this] { return script; };
        o.record = [this](TelemetryEvent event) { events.push_back(std::move(event)); };
        o.after = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            delayed.push_back({delay, std::move(work)});
        };
        o.releaseWait = releaseWait;
        return o;
    }

    HelperClient& make() {
        client = std::make_unique<HelperClient>(options());
        // Counts every willChange, which tests use to check when the client announces a change.
        QObject::connect(client.get(), &HelperClient::willChange, [this] { ++announcements; });
        return *client;
    }

    // A client whose check got the hello reply "2".
    HelperClient& ready() {
        make().check();
        // Answers the hello on the connection check just opened; drain delivers it.
        last().answer(FanHelperProtocol::helloSelector, "2");
        drain();
        EXPECT_EQ(client->state(), State::ready());
        return *client;
    }

    void setInstalled(bool installed) {
        // relative_path drops the leading root, so an installed path "/a/b" becomes root/a/b.
        const auto path = root / std::filesystem::path(HelperInfo::installedPath).relative_path();
        if (installed) {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "helper";
        } else {
            std::filesystem::remove(path);
        }
    }

    // Runs the hops waiting for the main thread.
    static void drain() { QCoreApplication::processEvents(); }
    // Newest connection; at least one must have been opened.
    FakeConnection& last() { return *connections.back(); }
    // Runs the delayed work scheduled so far.
    void runDelayed() {
        // Moved out first, so work scheduled while these tasks run lands in a fresh list and waits
        // for the next call.
        auto work = std::move(delayed);
        // A moved-from vector is valid but unspecified; clearing makes it empty for certain.
        delayed.clear();
        for (auto& [delay, task] : work) task();
    }
    std::vector<std::string> eventTypes() const {
        std::vector<std::string> types;
        for (const auto& event : events) types.push_back(event.type);
        return types;
    }

    testsupport::TemporaryFolder folder{"helper-client"};
    std::filesystem::path root;
    // Contains a space, so the command-line quoting is exercised when tests compare the script
    // text.
    std::optional<std::filesystem::path> script = std::filesystem::path("/opt/The App/install-helper.sh");
    // Succeeds with an empty message unless a test replaces it.
    std::function<admin::Result(std::string_view)> runner = [](std::string_view) { return admin::Result{true, ""}; };
    std::vector<std::shared_ptr<FakeConnection>> connections;
    std::vector<TelemetryEvent> events;
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> delayed;
    // Long enough that only a missing answer reaches it.
    std::chrono::milliseconds releaseWait = std::chrono::minutes(1);
    int announcements = 0;
    std::unique_ptr<HelperClient> client;
};

}  // namespace morvane::helpertest
