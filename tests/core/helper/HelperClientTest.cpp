// The helper client's state machine, its replies and its connection handling,
// against fake connections answered by hand.

#include <QEvent>
#include <chrono>
#include <limits>

#include "Quellis/protocol/HelperCoding.h"
#include "tests/core/helper/HelperClientFixture.h"

namespace morvane::helpertest {
namespace {

// The state text after a lost connection.
const std::string notResponding = "The helper is not responding.";

TEST(HelperState, EqualityTitleAndTextForm) {
    L10n::set("en");
    struct Case {
        State state;
        std::string title;
        std::string description;
    };
    const Case cases[] = {
        {State::unknown(), "Checking the helper…", "unknown"},
        {State::missing(), "Helper not installed", "missing"},
        {State::ready(), "Helper ready", "ready"},
        {State::outdated("1"), "Helper 1 is out of date", "outdated(\"1\")"},
        {State::failed("Kaputt."), "Kaputt.", "failed(\"Kaputt.\")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state.title(), c.title);
        EXPECT_EQ(c.state.description(), c.description);
        // Each case must equal only itself, compared by address, so no two listed states are
        // equal.
        for (const auto& other : cases)
            EXPECT_EQ(c.state == other.state, &c == &other) << c.description << " " << other.description;
    }
    // A default-built state is unknown.
    EXPECT_EQ(State(), State::unknown());
    EXPECT_EQ(State::outdated("1"), State::outdated("1"));
    EXPECT_NE(State::outdated("1"), State::outdated("3"));
    EXPECT_NE(State::failed("x"), State::failed("y"));
    // The same text in another case is another state.
    EXPECT_NE(State::failed("1"), State::outdated("1"));
    L10n::set(std::nullopt);
}

// Codes are split on colons, skipping empty pieces. "fuse" takes a temperature, "set" takes a fan
// and the remaining text, and "bad" gives a fixed message. Anything else, including a different
// case or "fuses", is returned unchanged. A missing number shows "?". For example, "::fuse::97"
// skips the leading empties, reads fuse, then 97.
TEST(HelperDescribe, TurnsReplyCodesIntoMessages) {
    L10n::set("en");
    auto fuseAt = [&](const std::string& temp) {
        // The expected text has a non-breaking space before the degree sign.
        return "The temperature fuse tripped at " + temp + "\u00A0°C. macOS controls the fans for now.";
    };
    const std::pair<const char*, std::string> cases[] = {
        {"", ""},
        {":", ":"},
        {":::", ":::"},
        {"fuse", fuseAt("?")},
        {"fuse:100", fuseAt("100")},
        {"::fuse::97", fuseAt("97")},
        {"set", "Could not set fan ?. "},
        {"set:1", "Could not set fan 1. "},
        {"set:1:SMC 0x84", "Could not set fan 1. SMC 0x84"},
        {"set:0:IOKit 0xE00002C2: write: refused", "Could not set fan 0. IOKit 0xE00002C2: write: refused"},
        // Empty pieces are no cuts; the rest after the second cut keeps its colons.
        {"set::2:x", "Could not set fan 2. x"},
        {"set:2::x", "Could not set fan 2. :x"},
        {"bad", "The helper rejected the fan settings."},
        {"bad:what:ever", "The helper rejected the fan settings."},
        {"fuses:100", "fuses:100"},
        {"unknown code", "unknown code"},
        {"FUSE:100", "FUSE:100"},
    };
    for (const auto& [reply, message] : cases) EXPECT_EQ(HelperClient::describe(reply), message) << '"' << reply << '"';
    L10n::set(std::nullopt);
}

// Only "2" is ready. Any other reply, including empty, is outdated and carries that text. A failed
// hello becomes failed, with its error after a fixed prefix.
TEST_F(HelperClientTest, CheckClassifiesTheHelloReply) {
    struct Case {
        std::optional<std::string> reply;  // none: the hello fails
        State state;
    };
    const Case cases[] = {
        {"2", State::ready()},
        {"1", State::outdated("1")},
        {"", State::outdated("")},
        {"3", State::outdated("3")},
        {std::nullopt, State::failed("Cannot connect to the helper: connection refused")},
    };
    // Each case makes a new client, and check opens a new connection for it.
    for (const auto& c : cases) {
        make().check();
        // The connection must be resumed before the hello is sent on it.
        ASSERT_TRUE(last().resumed);
        if (c.reply)
            last().answer(FanHelperProtocol::helloSelector, c.reply);
        else
            last().fail(FanHelperProtocol::helloSelector, "connection refused");
        // Nothing changes before the reply reaches the main thread.
        EXPECT_EQ(client->state(), State::unknown());
        drain();
        EXPECT_EQ(client->state(), c.state) << c.state.description();
        EXPECT_EQ(client->olderVersion(), std::nullopt);
    }
    // A failed hello records nothing and schedules the next check (see the back-off below).
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].first, HelperClient::recheckAfterLoss);
    EXPECT_TRUE(events.empty());
}

// After a failed hello, a second check goes to the same connection instead of opening one. A
// missing helper file gives missing without connecting at all.
TEST_F(HelperClientTest, FailedHelloKeepsTheConnectionAndMissingFileOpensNone) {
    make().check();
    last().fail(FanHelperProtocol::helloSelector, "refused");
    drain();
    client->check();
    EXPECT_EQ(connections.size(), 1u);
    last().answer(FanHelperProtocol::helloSelector, "2");
    drain();
    EXPECT_EQ(client->state(), State::ready());

    setInstalled(false);
    // A fresh client with the file gone: still one connection, so the file is checked before any
    // connect.
    make().check();
    EXPECT_EQ(client->state(), State::missing());
    EXPECT_EQ(connections.size(), 1u);
}

TEST_F(HelperClientTest, OperationsDoNothingUnlessReady) {
    // unknown, missing, outdated, failed
    const std::function<void()> reach[] = {
        [] {},
        [this] {
            setInstalled(false);
            client->check();
            setInstalled(true);
        },
        [this] {
            client->check();
            last().answer(FanHelperProtocol::helloSelector, "1");
            drain();
        },
        [this] {
            client->check();
            last().fail(FanHelperProtocol::helloSelector, "refused");
            drain();
        },
    };
    for (const auto& go : reach) {
        make();
        go();
        ASSERT_FALSE(client->state().isReady());
        // Counts taken before the calls. With no connection yet, sent is taken as zero.
        const std::size_t opened = connections.size();
        const std::size_t sent = opened ? last().sent.size() : 0;
        // None of these may connect or send while not ready. releaseAllAndWait returns false
        // without waiting.
        client->send({{0, 2000.0}});
        client->heartbeat();
        client->releaseAll();
        EXPECT_FALSE(client->releaseAllAndWait());
        EXPECT_EQ(connections.size(), opened) << client->state().description();
        if (opened) {
            EXPECT_EQ(last().sent.size(), sent) << client->state().description();
        }
    }
}

// send queues apply, with fan targets as a JSON array where a none target drops "rpm", and then
// status, without waiting for the apply reply.
TEST_F(HelperClientTest, SendAppliesThenAsksForStatusWithoutWaiting) {
    ready();
    client->send({{0, 2400.0}, {1, std::nullopt}});
    ASSERT_EQ(last().calls.size(), 2u);
    EXPECT_EQ(last().calls[0].operation, FanHelperProtocol::applySelector);
    EXPECT_EQ(Json::parse(last().calls[0].payload), Json::parse(R"([{"fan":0,"rpm":2400.0},{"fan":1}])"));
    EXPECT_EQ(last().calls[1].operation, FanHelperProtocol::statusSelector);

    const HelperStatus held{"2", {0}, std::nullopt, std::nullopt, 0, std::nullopt, "certificate"};
    // The apply reply code becomes lastError through describe, while the status reply decodes into
    // status.
    last().answer(FanHelperProtocol::applySelector, "fuse:101");
    last().answer(FanHelperProtocol::statusSelector, HelperCoding::encodeStatus(held));
    drain();
    EXPECT_EQ(client->lastError(), HelperClient::describe("fuse:101"));
    EXPECT_EQ(client->status(), held);
    EXPECT_EQ(client->state(), State::ready());

    // No reply code clears the error; a status that does not decode is none.
    client->send({{0, 2400.0}});
    // A none reply clears the error. The status text lacks fields, so it does not decode and
    // status becomes none.
    last().answer(FanHelperProtocol::applySelector, std::nullopt);
    last().answer(FanHelperProtocol::statusSelector, R"({"version":"2"})");
    drain();
    EXPECT_EQ(client->lastError(), std::nullopt);
    EXPECT_EQ(client->status(), std::nullopt);

    // A target JSON cannot carry is dropped without a call.
    client->send({{0, std::numeric_limits<double>::infinity()}});
    EXPECT_EQ(last().waiting(), 0u);
    EXPECT_EQ(connections.size(), 1u);
}

// willChange fires only when the error or the status differs from before.
TEST_F(HelperClientTest, RepeatedStatusOrErrorIsNotAnnounced) {
    ready();
    const std::string status =
        HelperCoding::encodeStatus({"2", {0, 1}, std::nullopt, std::nullopt, 3, std::nullopt, "identifier"});
    auto tick = [&](std::optional<std::string> reply, std::string statusReply) {
        client->send({{0, 2000.0}});
        last().answer(FanHelperProtocol::applySelector, std::move(reply));
        last().answer(FanHelperProtocol::statusSelector, std::move(statusReply));
        drain();
    };
    tick("bad", status);
    const int afterFirst = announcements;
    // Same "bad" and same status again, then a heartbeat with the same status: no announcement.
    tick("bad", status);
    client->heartbeat();
    last().answer(FanHelperProtocol::statusSelector, status);
    drain();
    EXPECT_EQ(announcements, afterFirst);
    // The error clears and the status becomes none; the test counts two announcements for these
    // two changes.
    tick(std::nullopt, "");
    EXPECT_EQ(announcements, afterFirst + 2);
    // Two nones are equal too.
    tick(std::nullopt, "not json");
    EXPECT_EQ(announcements, afterFirst + 2);
}

// Counts the hops that reach the main thread (calls queued to the application object).
class HopCounter final : public QObject {
public:
    HopCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~HopCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall) ++hops;
        return false;
    }
    int hops = 0;
};

// A heartbeat whose status matches the last one costs no hop. Trace: 0→1 hop, 0 again→0, 1→1, 0→1,
// undecodable→1 (status none), undecodable again→0.
TEST_F(HelperClientTest, AHeartbeatThatHearsTheSameStatusWakesNoMainThread) {
    ready();
    const auto status = [](std::int64_t reverts) {
        return HelperCoding::encodeStatus({"2", {}, std::nullopt, std::nullopt, reverts, std::nullopt, "identifier"});
    };
    auto beat = [&](const std::string& reply) {
        HopCounter counter;
        client->heartbeat();
        last().answer(FanHelperProtocol::statusSelector, reply);
        drain();
        return counter.hops;
    };
    EXPECT_EQ(beat(status(0)), 1);
    ASSERT_TRUE(client->status());
    EXPECT_EQ(beat(status(0)), 0) << "a repeated status went to the main thread";
    EXPECT_EQ(beat(status(1)), 1);
    EXPECT_EQ(client->status()->reverts, 1);
    // Back to an earlier status is a change again, and so is one that does not decode.
    EXPECT_EQ(beat(status(0)), 1);
    EXPECT_EQ(client->status()->reverts, 0);
    EXPECT_EQ(beat("not json"), 1);
    EXPECT_FALSE(client->status());
    EXPECT_EQ(beat("not json"), 0);
}

// Each failed message runs the lost-connection handling on its own: two helper_error events and
// two rechecks at 5000 ms.
TEST_F(HelperClientTest, BothFailedMessagesOfASendEachRunLostConnection) {
    ready();
    client->send({{0, 2000.0}});
    last().fail(FanHelperProtocol::applySelector, "connection closed: end of file");
    last().fail(FanHelperProtocol::statusSelector, "connection closed: end of file");
    drain();
    EXPECT_EQ(client->state(), State::failed(notResponding));
    ASSERT_EQ(events.size(), 2u);
    for (const auto& event : events) {
        EXPECT_EQ(event.type, "helper_error");
        EXPECT_EQ(event.data, Json({{"message", "connection closed: end of file"}}));
    }
    ASSERT_EQ(delayed.size(), 2u);
    for (const auto& [delay, work] : delayed) EXPECT_EQ(delay, std::chrono::milliseconds(5000));

    // The connection is forgotten: the re-check opens a new one and can bring ready back.
    runDelayed();
    EXPECT_EQ(connections.size(), 2u);
    connections[1]->answer(FanHelperProtocol::helloSelector, "2");
    connections[1]->answer(FanHelperProtocol::helloSelector, "2");
    drain();
    EXPECT_EQ(client->state(), State::ready());
}

// Rechecks start at 5 s, double, and stop growing at 30 s. A success ends them, and a later loss
// starts again at 5 s.
TEST_F(HelperClientTest, AnUnreachableHelperIsCheckedAgainWithABoundedBackOffUntilItAnswers) {
    ready();
    client->heartbeat();
    last().fail(FanHelperProtocol::statusSelector, "connection closed: end of file");
    drain();
    ASSERT_EQ(delayed.size(), 1u);
    // The helper stays away for a while, as when its supervisor waits before it starts it again.
    std::vector<std::chrono::milliseconds> waits;
    for (int check = 0; check < 6; ++check) {
        runDelayed();
        // The scheduled check and this one each send a hello; both fail, yet only one recheck is
        // pending afterwards.
        client->check();  // a check of its own meanwhile (a wake) adds no second one
        last().fail(FanHelperProtocol::helloSelector, "connection refused");
        last().fail(FanHelperProtocol::helloSelector, "connection refused");
        drain();
        ASSERT_EQ(delayed.size(), 1u) << "check " << check;
        waits.push_back(delayed[0].first);
    }
    using std::chrono::milliseconds;
    EXPECT_EQ(waits, (std::vector<milliseconds>{milliseconds(5000), milliseconds(10000), milliseconds(20000),
                                                milliseconds(30000), milliseconds(30000), milliseconds(30000)}));
    runDelayed();
    last().answer(FanHelperProtocol::helloSelector, "2");
    drain();
    EXPECT_EQ(client->state(), State::ready());
    EXPECT_TRUE(delayed.empty()) << "nothing more once it answers";
    // A later loss starts the back-off afresh.
    client->heartbeat();
    last().fail(FanHelperProtocol::statusSelector, "closed");
    drain();
    runDelayed();
    last().fail(FanHelperProtocol::helloSelector, "connection refused");
    drain();
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].first, milliseconds(5000));
}

// A failed release leaves the state and records nothing, while a failed heartbeat counts as a lost
// connection.
TEST_F(HelperClientTest, HeartbeatFailureRunsLostConnectionAndReleaseFailureIsIgnored) {
    ready();
    client->releaseAll();
    last().fail(FanHelperProtocol::releaseAllSelector, "gone");
    drain();
    EXPECT_EQ(client->state(), State::ready());
    EXPECT_TRUE(events.empty());

    client->heartbeat();
    last().fail(FanHelperProtocol::statusSelector, "gone");
    drain();
    EXPECT_EQ(client->state(), State::failed(notResponding));
    EXPECT_EQ(eventTypes(), std::vector<std::string>{"helper_error"});
}

TEST_F(HelperClientTest, TheEndOfAnOlderConnectionLeavesTheNewerOneAlone) {
    ready();
    auto first = connections[0];
    // The first connection's end reaches the main thread only after a second
    // one was opened: the failed apply dropped the first, the re-check opened the second.
    client->send({{0, 2000.0}});
    first->fail(FanHelperProtocol::applySelector, "closed");
    drain();
    runDelayed();
    ASSERT_EQ(connections.size(), 2u);
    first->fail(FanHelperProtocol::statusSelector, "closed");
    first->end("closed");
    drain();
    connections[1]->answer(FanHelperProtocol::helloSelector, "2");
    drain();
    ASSERT_EQ(client->state(), State::ready());
    client->heartbeat();
    // The stale end was ignored: the heartbeat went to connections[1] and no third connection was
    // opened.
    EXPECT_EQ(connections.size(), 2u);
    EXPECT_EQ(connections[1]->sent.back(), FanHelperProtocol::statusSelector);

    // The end of the connection held forgets it.
    connections[1]->end("closed");
    drain();
    client->heartbeat();
    // After the held connection ended, the heartbeat does not reuse it and a third connection is
    // opened.
    EXPECT_EQ(connections.size(), 3u);
}

// Replies, failures and the end arriving after the client is destroyed record nothing and schedule
// nothing.
TEST_F(HelperClientTest, AnswersAfterTheClientIsGoneAreDropped) {
    ready();
    client->send({{0, 2000.0}});
    client->check();
    events.clear();
    client.reset();
    // The connection outlives the client here; its answers find nobody.
    last().fail(FanHelperProtocol::applySelector, "closed");
    last().answer(FanHelperProtocol::statusSelector, "");
    last().answer(FanHelperProtocol::helloSelector, "1");
    last().end("closed");
    drain();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(delayed.empty());
    // The connection was invalidated once the client was gone.
    EXPECT_TRUE(last().invalidated);
}

// releaseWait is a minute here, so a true result means the wait ended on the thread's reply or
// failure; both count.
TEST_F(HelperClientTest, ReleaseAllAndWaitEndsWithTheReplyOrTheErrorFromTheConnectionThread) {
    ready();
    for (const bool answer : {true, false}) {
        last().fromThread[std::string(FanHelperProtocol::releaseAllSelector)] = answer;
        // Ended by the answer, not by the deadline.
        EXPECT_TRUE(client->releaseAllAndWait()) << answer;
        EXPECT_EQ(last().sent.back(), FanHelperProtocol::releaseAllSelector);
    }
    EXPECT_EQ(client->state(), State::ready());
}

TEST_F(HelperClientTest, ReleaseAllAndWaitGivesUpOnASilentHelperWhoseLateAnswerFindsTheWaitGone) {
    // Set before ready() because options() copies it at make time. A zero wait gives up at once.
    releaseWait = std::chrono::milliseconds(0);
    ready();
    for (const bool answer : {true, false}) {
        EXPECT_FALSE(client->releaseAllAndWait()) << answer;
        EXPECT_EQ(last().sent.back(), FanHelperProtocol::releaseAllSelector);
        // The call is still waiting; its answer or failure comes after the wait ended.
        if (answer) {
            last().answer(FanHelperProtocol::releaseAllSelector, std::nullopt);
        } else {
            last().fail(FanHelperProtocol::releaseAllSelector, "closed");
        }
        // The late answer or failure reaches a wait that has already returned, and the state stays
        // ready.
        drain();
    }
    EXPECT_EQ(client->state(), State::ready());
}

}  // namespace
}  // namespace morvane::helpertest
