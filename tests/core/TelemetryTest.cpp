/*
 * Tests Telemetry against a local web service that records each request and can be scripted to
 * answer with a status, hang until released, never end, declare a huge body or redirect. Each test
 * builds a Telemetry through make(), sets consent and an install id with configure(), records
 * events and then either calls flushAndWait() or lets the timer flush. The checks then look at
 * three views: the recent list, the upload queue and the requests the service received. Together
 * the tests pin down the caps, the batch size, which answers keep a batch, and how a hung upload
 * interacts with later flushes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <memory>

#include "MorvaneFanControl/core/services/Telemetry.h"
#include "tests/e2e/support/LocalWebService.h"
#include "tests/support/Eventually.h"
#include "tests/support/ManualClock.h"

namespace morvane {

using namespace std::chrono_literals;

namespace {

class TelemetryTest : public ::testing::Test {
protected:
    // Builds the endpoint from the service base plus Telemetry::path, and gives fixed bundle and
    // machine info whose values reappear as the body fields checked in the upload test. The
    // one-hour defaults for firstFlush and interval keep the timer from firing during a test, so
    // only flushAndWait() uploads unless a test passes shorter times.
    std::unique_ptr<Telemetry> make(const std::string& base, std::chrono::milliseconds firstFlush = 1h,
                                    std::chrono::milliseconds interval = 1h) {
        Telemetry::Options options;
        options.endpoint = QUrl(QString::fromStdString(base + std::string(Telemetry::path)));
        // The clock is a member, so it outlives every Telemetry made here.
        options.clock = &clock;
        options.bundle = [] {
            return BundleInfo(
                Json{{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "57"}, {"VEKCommit", "abc123"}});
        };
        options.machine = [] { return MachineInfo{"Mac15,6", "Apple M3 Pro", "14.5"}; };
        // This home folder is what the home-folder test expects to see replaced by a tilde.
        options.home = "/home/ann";
        options.firstFlush = firstFlush;
        options.flushInterval = interval;
        return std::make_unique<Telemetry>(std::move(options));
    }

    // Records events of type "test" numbered from `from` up to but not including `to`, so
    // numbers() can later show which records survived and in what order.
    static void record(Telemetry& telemetry, int from, int to) {
        for (int n = from; n < to; ++n) telemetry.event("test", {{"n", n}});
    }

    // Reads back the "n" that record() put in each event's data; any record without it would
    // throw.
    static std::vector<int> numbers(const std::vector<Json>& records) {
        std::vector<int> out;
        for (const auto& record : records) out.push_back(record["data"]["n"].get<int>());
        return out;
    }

    static Json body(const LocalWebService::Request& request) { return Json::parse(request.body); }

    testsupport::ManualClock clock;
    LocalWebService service;
};

// With consent off, 60 events leave a recent list of recentLimit entries whose front is number 10,
// so the list keeps the newest 50.
TEST_F(TelemetryTest, ConsentOffKeepsOnlyTheRecentListAndNeverUploads) {
    auto telemetry = make(service.base());
    telemetry->configure(false, "install-1");
    record(*telemetry, 0, 60);
    const auto recent = telemetry->recentEvents();
    ASSERT_EQ(recent.size(), Telemetry::recentLimit);
    EXPECT_EQ(recent.front()["data"]["n"], 10);
    EXPECT_EQ(recent.front()["t"], "2026-03-01T12:00:05Z");
    EXPECT_EQ(recent.front()["type"], "test");
    EXPECT_TRUE(telemetry->queuedEvents().empty());
    // A flush with consent off still returns true, since there is nothing to send.
    EXPECT_TRUE(telemetry->flushAndWait(10s));
    EXPECT_TRUE(service.received().empty());

    // Turning uploads off forgets the queue but not the recent list.
    telemetry->configure(true, "install-1");
    record(*telemetry, 60, 70);
    EXPECT_EQ(telemetry->queuedEvents().size(), 10u);
    telemetry->configure(false, "install-1");
    EXPECT_TRUE(telemetry->queuedEvents().empty());
    EXPECT_EQ(telemetry->recentEvents().back()["data"]["n"], 69);
    EXPECT_TRUE(telemetry->flushAndWait(10s));
    EXPECT_TRUE(service.received().empty());
}

// With 201 events and a cap of queueLimit, the oldest (0) is dropped and 1...200 remain.
TEST_F(TelemetryTest, QueueKeepsTheNewest200) {
    auto telemetry = make(service.base());
    telemetry->configure(true, "install-1");
    record(*telemetry, 0, 201);
    const auto queued = numbers(telemetry->queuedEvents());
    ASSERT_EQ(queued.size(), Telemetry::queueLimit);
    EXPECT_EQ(queued.front(), 1);
    EXPECT_EQ(queued.back(), 200);
}

// 150 queued events give one POST of batchLimit events, 0...99, leaving 100...149 for the next
// flush.
TEST_F(TelemetryTest, UploadsTheOldest100WithTheBatchBody) {
    auto telemetry = make(service.base());
    telemetry->configure(true, "install-1");
    record(*telemetry, 0, 150);
    EXPECT_TRUE(telemetry->flushAndWait(10s));

    auto requests = service.received();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/fan-control/telemetry");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    const auto sent = body(requests[0]);
    EXPECT_EQ(sent["install"], "install-1");
    EXPECT_EQ(sent["version"], "1.4.0");
    // The build number goes out as a JSON number, not as the text it came from in the bundle info.
    EXPECT_EQ(sent["build"], 57);
    EXPECT_EQ(sent["sha"], "abc123");
    EXPECT_EQ(sent["model"], "Mac15,6");
    EXPECT_EQ(sent["chip"], "Apple M3 Pro");
    EXPECT_EQ(sent["macos"], "14.5");
    ASSERT_EQ(sent["events"].size(), Telemetry::batchLimit);
    EXPECT_EQ(sent["events"][0], (Json{{"t", "2026-03-01T12:00:05Z"}, {"type", "test"}, {"data", {{"n", 0}}}}));
    EXPECT_EQ(sent["events"][99]["data"]["n"], 99);

    // The rest waits for the next flush; uploads are not chained.
    EXPECT_EQ(numbers(telemetry->queuedEvents()).front(), 100);
    EXPECT_EQ(telemetry->queuedEvents().size(), 50u);
    EXPECT_TRUE(telemetry->flushAndWait(10s));
    requests = service.received();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(body(requests[1])["events"].size(), 50u);
    EXPECT_TRUE(telemetry->queuedEvents().empty());
}

// The cases say that a 2xx answer or a 4xx answer other than 429 settles the batch, while 429, 503
// or no listener at all keeps all 3 events queued for another try.
TEST_F(TelemetryTest, AnswerDecidesWhetherTheBatchIsKept) {
    struct Case {
        int status;  // 0: nothing listens
        bool kept;
    };
    const Case cases[] = {{200, false}, {404, false}, {499, false}, {429, true}, {503, true}, {0, true}};
    for (const auto& c : cases) {
        service.script(std::string(Telemetry::path), {{c.status}});
        // For status 0 no answer is scripted; the client is pointed at an address where nothing
        // listens.
        auto telemetry = make(c.status ? service.base() : LocalWebService::unused());
        telemetry->configure(true, "install-1");
        record(*telemetry, 0, 3);
        EXPECT_TRUE(telemetry->flushAndWait(10s));
        EXPECT_EQ(telemetry->queuedEvents().size(), c.kept ? 3u : 0u) << "status " << c.status;
    }
}

// The "/elsewhere" script answers 200, so any request that followed the redirect would show up as
// a second received request.
TEST_F(TelemetryTest, AnAnswerWithoutEndOrRedirectedIsNoAnswer) {
    service.script("/elsewhere", {{200}});
    const std::vector<std::pair<const char*, LocalWebService::Answer>> cases = {
        {"endless", LocalWebService::Answer::endless()},
        {"huge", LocalWebService::Answer::huge(std::size_t{4} << 30)},
        {"redirect", LocalWebService::Answer::redirect(307, service.base() + "/elsewhere")},
    };
    for (const auto& [name, answer] : cases) {
        SCOPED_TRACE(name);
        service.script(std::string(Telemetry::path), {answer});
        const auto before = service.received().size();
        auto telemetry = make(service.base());
        telemetry->configure(true, "install-1");
        record(*telemetry, 0, 3);
        EXPECT_TRUE(telemetry->flushAndWait(10s));
        // Waits until the service sees the connection of the request with index `before` close.
        ASSERT_TRUE(service.waitForEnd(before));
        const auto received = service.received();
        // Given up on before its end (an endless one ends only when the client
        // goes), and sent nowhere else.
        if (answer.delivery == LocalWebService::Answer::Delivery::filler) {
            // For answers streamed as filler, fewer bytes sent than declared proves that the
            // client stopped reading early.
            EXPECT_LT(received[before].sent, answer.declared);
        }
        EXPECT_EQ(received.size(), before + 1);
        // Asking for identity encoding keeps the client from getting a compressed body.
        EXPECT_EQ(received[before].header("Accept-Encoding"), "identity");
        // A redirect settles the batch as any other answer does (3xx); the others keep it.
        EXPECT_EQ(telemetry->queuedEvents().size(), answer.status == 307 ? 0u : 3u);
    }
}

// The scripted answer hangs until release(), so the first flush must give up after 200 ms and
// return false while the upload is still under way.
TEST_F(TelemetryTest, FlushAndWaitReturnsAtItsTimeLimitWhileAnUploadHangs) {
    service.script(std::string(Telemetry::path), {{.status = 200, .hang = true}});
    auto telemetry = make(service.base());
    telemetry->configure(true, "install-1");
    record(*telemetry, 0, 3);
    EXPECT_FALSE(telemetry->flushAndWait(200ms));
    // Waits until the service has the one request, so the second flush below surely meets a
    // running upload.
    ASSERT_TRUE(service.waitFor(1));
    // While the upload runs, a second flush starts nothing and also returns.
    EXPECT_FALSE(telemetry->flushAndWait(200ms));
    EXPECT_EQ(telemetry->queuedEvents().size(), 3u);

    service.release();
    // After release, this flush returns true once the running upload ends; still only one request
    // was received.
    EXPECT_TRUE(telemetry->flushAndWait(10s));  // ends with the running upload
    EXPECT_EQ(service.received().size(), 1u);
    EXPECT_TRUE(telemetry->queuedEvents().empty());
}

// Shows that removal on success goes by the records sent, not by a count taken from the front of
// the queue.
TEST_F(TelemetryTest, ASuccessfulUploadRemovesOnlyTheRecordsItSent) {
    service.script(std::string(Telemetry::path), {{.status = 200, .hang = true}});
    auto telemetry = make(service.base());
    telemetry->configure(true, "install-1");
    record(*telemetry, 0, 100);
    // The flush that starts the upload waits for its end, and only for that: a
    // flush asked for after the end would send the next batch.
    auto upload = std::async(std::launch::async, [&] { return telemetry->flushAndWait(testsupport::stretched(10s)); });
    ASSERT_TRUE(service.waitFor(1));
    // 150 more while the batch of 0...99 is under way: the cap pushes out 0...49.
    record(*telemetry, 100, 250);
    service.release();
    EXPECT_TRUE(upload.get());
    EXPECT_EQ(service.received().size(), 1u);

    const auto left = numbers(telemetry->queuedEvents());
    ASSERT_EQ(left.size(), 150u);  // nothing that was never sent is lost
    EXPECT_EQ(left.front(), 100);
    EXPECT_EQ(left.back(), 249);
}

// Each of the two events holds a value the JSON body can't carry (a NaN in the first). The batch
// is dropped without a request, yet both events stay in the recent list.
TEST_F(TelemetryTest, ABatchThatCannotBeSerialisedIsDroppedUnsent) {
    auto telemetry = make(service.base());
    telemetry->configure(true, "install-1");
    telemetry->event("manual_check", {{"target", NAN}});
    telemetry->event("error", {{"place", "settings_save"}, {"message", std::string("\xff\xfe bad")}});
    EXPECT_TRUE(telemetry->flushAndWait(10s));
    EXPECT_TRUE(telemetry->queuedEvents().empty());
    EXPECT_TRUE(service.received().empty());
    EXPECT_EQ(telemetry->recentEvents().size(), 2u);
}

TEST_F(TelemetryTest, HomeFolderInTextsIsSentAsTilde) {
    auto telemetry = make(service.base());
    telemetry->configure(true, "install-1");
    // The path starts with the home folder from make(); both the uploaded copy and the recent list
    // show it as a tilde.
    telemetry->event(TelemetryEvent::error("settings_save", "cannot write /home/ann/.local/share/x: denied"));
    EXPECT_TRUE(telemetry->flushAndWait(10s));
    ASSERT_EQ(service.received().size(), 1u);
    const auto sent = body(service.received()[0])["events"][0];
    EXPECT_EQ(sent["type"], "error");
    EXPECT_EQ(sent["data"]["message"], "cannot write ~/.local/share/x: denied");
    EXPECT_EQ(telemetry->recentEvents()[0]["data"]["message"], "cannot write ~/.local/share/x: denied");
}

TEST_F(TelemetryTest, TheTimerFlushesOnItsOwn) {
    // The first flush is due at once and later ones every 20 ms, so uploads happen without a
    // flushAndWait() call.
    auto telemetry = make(service.base(), 0ms, 20ms);
    telemetry->configure(true, "install-1");
    record(*telemetry, 0, 2);
    // The timer may fire between the two events: what counts is that both go
    // out, in order, without anyone asking for a flush.
    const auto sent = [&] {
        std::vector<int> all;
        for (const auto& request : service.received()) {
            const auto batch = numbers(body(request)["events"].get<std::vector<Json>>());
            all.insert(all.end(), batch.begin(), batch.end());
        }
        return all;
    };
    // Polls until both numbers arrived; the check after it then demands exactly 0 and 1, in that
    // order, with no duplicates.
    ASSERT_TRUE(testsupport::eventually([&] { return sent().size() >= 2; }));
    EXPECT_EQ(sent(), (std::vector<int>{0, 1}));
}

}  // namespace

}  // namespace morvane
