// The event-stream client's framing against a socket the test plays the machine on.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/events/EventStream.h"
#include "platform/iokit/IOKit.h"
#include "platform/power/PowerSources.h"
#include "platform/power/SystemPower.h"
#include "platform/workspace/Workspace.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TimeLimits.h"

namespace {

using namespace std::chrono_literals;

// A listening socket in a private folder; accept() gives the machine's end.
class FakeMachine {
public:
    // Binds a unix stream socket at events.sock in the private folder and listens, so a client can
    // connect before accept is called.
    FakeMachine() {
        path_ = folder_ / "events.sock";
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying at most one byte less than sun_path leaves the last byte zero from the
        // value-initialised address, so the path is always terminated.
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 4), 0);
    }
    ~FakeMachine() {
        if (peer_ >= 0) ::close(peer_);
        ::close(listener_);
    }
    const std::filesystem::path& path() const { return path_; }
    // accept blocks until a client connects, so every test connects its stream first; only the
    // latest accepted peer is kept.
    void accept() { peer_ = ::accept(listener_, nullptr, nullptr); }
    void write(const std::string& bytes) {
        // MSG_NOSIGNAL makes a send to a closed client return an error instead of raising SIGPIPE
        // and ending the test process.
        ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    void hangUp() {
        ::close(peer_);
        peer_ = -1;
    }

private:
    // Declared first so the folder exists before the constructor builds path_ in it, and is
    // destroyed only after the destructor has closed both sockets.
    testsupport::TemporaryFolder folder_{"events-test"};
    std::filesystem::path path_;
    int listener_ = -1;
    int peer_ = -1;
};

// The first write gives {"a":1} and leaves {"b": buffered until the second completes it; "not
// json", the array [3] and the empty line are dropped, so seen is a, b, c.
TEST(EventStream, HandsOverWholeObjectLinesInOrderAcrossReads) {
    FakeMachine machine;
    auto stream = events::EventStream::connect(machine.path());
    ASSERT_TRUE(stream);
    machine.accept();
    std::vector<nlohmann::json> seen;
    const auto collect = [&](const nlohmann::json& message) { seen.push_back(message); };

    // No data yet is not end of stream, so readAvailable returns true with nothing handed over.
    EXPECT_TRUE(stream->readAvailable(collect)) << "nothing there yet is no end";
    machine.write("{\"a\":1}\n{\"b\":");
    EXPECT_TRUE(stream->waitFor(
        collect, [](const auto& m) { return m.contains("a"); }, testsupport::stretched(5s)));
    machine.write("2}\nnot json\n[3]\n\n{\"c\":3}\n");
    EXPECT_TRUE(stream->waitFor(
        collect, [](const auto& m) { return m.contains("c"); }, testsupport::stretched(5s)));
    EXPECT_EQ(seen, (std::vector<nlohmann::json>{{{"a", 1}}, {{"b", 2}}, {{"c", 3}}})) << "other lines are skipped";

    machine.write("{\"d\":4}\n");
    machine.hangUp();
    seen.clear();
    // The predicate never matches, so waitFor returns false at end of stream, but only after
    // handing over {"d":4}; afterwards isOpen and send both report the closed stream.
    EXPECT_FALSE(stream->waitFor(
        collect, [](const auto&) { return false; }, 5s));
    EXPECT_EQ(seen, (std::vector<nlohmann::json>{{{"d", 4}}})) << "what came before the end is still handed over";
    EXPECT_FALSE(stream->isOpen());
    EXPECT_FALSE(stream->send({{"op", "query"}}));
}

// A stream whose reader's complaints are collected, connected and accepted.
class ReportingStream : public testing::Test {
protected:
    // Connects with a reporter that records each description, then accepts; the connect must come
    // first because accept blocks.
    void SetUp() override {
        stream = events::EventStream::connect(
            machine.path(), [this](const std::string& description) { reported.push_back(description); });
        ASSERT_TRUE(stream);
        machine.accept();
    }
    FakeMachine machine;
    std::vector<std::string> reported;
    std::optional<events::EventStream> stream;
};

// The reader calls eventName, which throws on a message it cannot read. {"event":5} has the wrong
// type, "not json" is no object and {"other":1} lacks the key, giving three reports, while the
// 300-character name is valid and passes.
TEST_F(ReportingStream, AMessageItsReaderCannotDecodeIsReportedOnceAndSkipped) {
    std::vector<std::string> names;
    // Reads as the stand-ins do: a throwing reader, no checks of its own.
    const auto read = [&](const Json& message) { names.push_back(events::eventName(message)); };
    machine.write("{\"event\":5}\nnot json\n{\"other\":1}\n{\"event\":\"" + std::string(300, 'x') +
                  "\"}\n{\"event\":\"last\"}\n");
    EXPECT_TRUE(stream->waitFor(
        read, [](const Json& message) { return message.value("event", Json()) == "last"; },
        testsupport::stretched(5s)));
    EXPECT_TRUE(stream->isOpen());
    EXPECT_EQ(names, (std::vector<std::string>{std::string(300, 'x'), "last"}));
    ASSERT_EQ(reported.size(), 3u) << "one report per malformed line";
    EXPECT_EQ(reported[0], "event: expected a text: {\"event\":5}");
    EXPECT_EQ(reported[1], "not a JSON object: not json");
    EXPECT_EQ(reported[2], "missing key \"event\": {\"other\":1}");
}

TEST_F(ReportingStream, ALongMalformedLineIsQuotedOnlyInPart) {
    // A 5000-character line that parses but is not an object is reported with its text cut to
    // under 300 characters and ended with "...".
    machine.write("[\"" + std::string(5000, 'y') + "\"]\n{\"event\":\"last\"}\n");
    EXPECT_TRUE(stream->waitFor([](const Json&) {}, [](const Json& m) { return m.contains("event"); },
                                testsupport::stretched(5s)));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_LT(reported[0].size(), 300u);
    EXPECT_TRUE(reported[0].ends_with("yyy...")) << reported[0];
}

TEST(EventStream, ALineBeyondTheLimitEndsTheStream) {
    // Once the line just reaches maxLineBytes with no newline and once it goes beyond it with a
    // newline; both must close the stream without handing over a message.
    for (const std::string end : {"", "\"}\n"}) {
        FakeMachine machine;
        auto stream = events::EventStream::connect(machine.path());
        ASSERT_TRUE(stream);
        machine.accept();
        machine.write("{\"x\":\"" + std::string(events::maxLineBytes, 'x') + end);
        int seen = 0;
        stream->waitFor([&](const auto&) { ++seen; }, [](const auto&) { return false; }, 5s);
        EXPECT_FALSE(stream->isOpen()) << (end.empty() ? "unfinished" : "finished") << " line";
        EXPECT_EQ(seen, 0);
    }
}

// The machine hangs up after two lines, so the handler's send fails and closes the stream. waitFor
// must then stop rather than read on, and at least the first line has been handled.
TEST(EventStream, AHandlerThatSendsIntoAClosedStreamEndsTheReadSafely) {
    FakeMachine machine;
    auto stream = events::EventStream::connect(machine.path());
    ASSERT_TRUE(stream);
    machine.accept();
    machine.write("{\"a\":1}\n{\"a\":2}\n");
    machine.hangUp();
    int seen = 0;
    stream->waitFor(
        [&](const auto&) {
            ++seen;
            stream->send({{"op", "allow"}, {"id", seen}});  // the machine is gone: this closes the stream
        },
        [](const auto&) { return false; }, 5s);
    EXPECT_FALSE(stream->isOpen());
    EXPECT_GE(seen, 1);
}

// SIMMAC_ROOT names a path with no machine socket, so every client reports absence: connect and
// create give nothing, queries give nullopt, the service lookup gives 0, and open and close give
// kIOReturnBadArgument.
TEST(EventStream, WithoutAMachineEveryClientSaysSo) {
    const auto empty = std::filesystem::temp_directory_path() / "no-machine-here";
    ::setenv("SIMMAC_ROOT", empty.c_str(), 1);
    EXPECT_FALSE(events::EventStream::connect());
    EXPECT_EQ(power::providingPowerSourceType(), std::nullopt);
    EXPECT_FALSE(power::PowerSourceNotifications::create([](bool) {}));
    EXPECT_FALSE(power::SystemPowerClient::registerForSystemPower([](std::uint32_t, std::intptr_t) {}));
    EXPECT_EQ(workspace::runningApplications(), std::nullopt);
    EXPECT_FALSE(workspace::WorkspaceNotifications::create({}));
    EXPECT_EQ(IOServiceGetMatchingService(kIOMainPortDefault, "AppleSMC"), 0u);
    EXPECT_EQ(iokit::hidServices(), std::nullopt);
    EXPECT_EQ(IOServiceOpen(0, mach_task_self(), 0, nullptr), kIOReturnBadArgument);
    EXPECT_EQ(IOServiceClose(42), kIOReturnBadArgument);
}

}  // namespace
