// `simmac serve` as a real process: a reader in this process sees its fans and
// temperatures over the I/O Kit stand-in, `simmac ctl` changes the machine, an
// unprivileged caller cannot write, bad input drops only its own client, the
// requests served are counted per client process, and SIGTERM stops it cleanly.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "SimmacProcess.h"
#include "SmcClient.h"
#include "platform/events/EventStream.h"
#include "platform/iokit/MachineSockets.h"
#include "platform/iokit/UnixSocket.h"
#include "platform/json/Json.h"
#include "tests/support/TimeLimits.h"

namespace {

using namespace simmac::test;
namespace fs = std::filesystem;

// User and group ID used by forked children and by ctl runs that must act without root.
constexpr uid_t nobody = 65534;

class Serve : public ::testing::Test {
protected:
    // Prepends the machine name to the clock options, which default to the manual clock.
    // SIMMAC_ROOT is set only after the server reports ready, so lookups this process makes
    // afterwards go to this test's root.
    void start(const std::string& machine, std::vector<std::string> clock = {"--clock", "manual"}) {
        clock.insert(clock.begin(), {"--machine", machine});
        serve_.emplace(root_.path(), clock);
        ASSERT_TRUE(serve_->ready()) << serve_->log();
        ::setenv("SIMMAC_ROOT", root_.path().c_str(), 1);
    }
    // Every socket and the machine.json file live under var/run/simmac inside the test root.
    fs::path socket(const char* name) const { return root_.path() / "var/run/simmac" / name; }

    TempRoot root_;
    // Held in an optional so the server is started per test with its own options, and only by
    // tests that call start.
    std::optional<SimmacServe> serve_;
};

// Returns NaN when no service has the product name or it has no temperature. A NaN makes any later
// EXPECT_GT fail instead of passing by accident.
double hidTemperature(const std::string& name) {
    for (const auto service : iokit::hidServices().value_or(std::vector<iokit::HIDService>{})) {
        if (iokit::hidProduct(service) == name) return iokit::hidTemperature(service).value_or(NAN);
    }
    return NAN;
}

TEST_F(Serve, AReaderSeesTheMachineAndLoadRaisesIt) {
    start("two-fan-laptop");
    SmcClient smc;
    EXPECT_EQ(smc.number("FNum"), 2);
    EXPECT_EQ(smc.number("F1Mx"), 6241);
    const double cpu = smc.number("Tp01");
    const double fan = smc.number("F0Ac");
    const double soc = hidTemperature("PMU tdie1");
    EXPECT_GT(cpu, 30);
    EXPECT_GT(soc, 30);

    const auto load = ctl(root_.path(), {"load", "90"});
    EXPECT_EQ(load.status, 0) << load.err;
    EXPECT_EQ(load.out, "load 90 %\n");
    // Under the manual clock, only a ctl step moves time, so the reading is unchanged right after
    // the load change.
    EXPECT_EQ(smc.number("Tp01"), cpu) << "with the manual clock nothing moves until a step";
    EXPECT_EQ(ctl(root_.path(), {"step", "300"}).status, 0);
    EXPECT_GT(smc.number("Tp01"), cpu + 20);
    EXPECT_GT(smc.number("F0Ac"), fan + 1000);
    EXPECT_GT(hidTemperature("PMU tdie1"), soc + 20);

    const auto read = ctl(root_.path(), {"read", "F0Mn"});
    EXPECT_EQ(read.out, "F0Mn [flt ] 1200 (00 00 96 44)\n");
    const auto state = Json::parse(ctl(root_.path(), {"state"}).out);
    EXPECT_EQ(state["load"], 90);
    EXPECT_EQ(state["fans"].size(), 2u);

    // machine.json answers system identity queries: model, processor brand and OS version.
    const auto identity = Json::parse(fileText(socket("machine.json")));
    EXPECT_EQ(identity, (Json{{"hw.model", "Mac14,6"},
                              {"machdep.cpu.brand_string", "Apple M2 Max"},
                              {"kern.osproductversion", "14.5"}}));
    // The server also lays out an application bundle and a Library folder under the root.
    const auto plist = fileText(root_.path() / "Applications/Safari.app/Contents/Info.plist");
    EXPECT_NE(plist.find("<string>com.apple.Safari</string>"), std::string::npos) << plist;
    EXPECT_TRUE(fs::is_directory(root_.path() / "Library"));
}

TEST_F(Serve, OnlyRootWritesAndChangesTheMachine) {
    start("two-fan-laptop");
    // A child that gives up root, then opens its own SMC connection and tries to write.
    const pid_t child = ::fork();
    // The child reports each stage by exit code: 10 for dropping root, 11 for opening the SMC
    // connection, 12 for unexpected results. The group is dropped before the user, since a process
    // that has given up root can no longer change its group.
    if (child == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(10);
        const io_service_t service = IOServiceGetMatchingService(kIOMainPortDefault, "AppleSMC");
        io_connect_t connection = 0;
        if (service == 0 || IOServiceOpen(service, mach_task_self(), 0, &connection) != kIOReturnSuccess) ::_exit(11);
        iokit::SMCRecord in{}, out{};
        simmac::smc::setU32(in, simmac::smc::keyOffset, simmac::smc::keyCode("F0Md"));
        simmac::smc::setU32(in, simmac::smc::dataSizeOffset, 1);
        in[simmac::smc::commandOffset] = simmac::smc::writeKey;
        in[simmac::smc::bytesOffset] = 1;
        std::size_t size = out.size();
        const kern_return_t write = IOConnectCallStructMethod(connection, 2, in.data(), in.size(), out.data(), &size);
        in[simmac::smc::commandOffset] = simmac::smc::readKey;
        const kern_return_t read = IOConnectCallStructMethod(connection, 2, in.data(), in.size(), out.data(), &size);
        ::_exit(write == kIOReturnNotPrivileged && read == kIOReturnSuccess ? 0 : 12);
    }
    EXPECT_EQ(waitForExit(child, 10s), 0) << "the unprivileged write must be refused and reads still served";
    SmcClient smc;
    // The child's refused write left F0Md at 0.
    EXPECT_EQ(smc.number("F0Md"), 0);
    EXPECT_EQ(smc.write("F0Md", {1}).status, kIOReturnSuccess) << "this test runs as root";
    EXPECT_EQ(smc.number("F0Md"), 1);

    // A ctl run as the unprivileged user fails with status 1, names root as required, and leaves
    // F0Md unchanged. Reads through ctl stay open to anyone.
    const auto refused = ctl(root_.path(), {"takeback", "0"}, nobody);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("only root"), std::string::npos) << refused.err;
    EXPECT_EQ(smc.number("F0Md"), 1);
    EXPECT_EQ(ctl(root_.path(), {"read", "F0Md"}, nobody).status, 0) << "anyone may look";
    EXPECT_EQ(ctl(root_.path(), {"takeback", "0"}).status, 0);
    EXPECT_EQ(smc.number("F0Md"), 0) << "the machine took the fan back";
}

TEST_F(Serve, ControlErrorsAreClearAndNonZero) {
    start("one-fan-desktop");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // Command faults exit with status 1 and usage faults with status 2. Each message fragment
    // names the specific problem, such as the one-fan desktop having no fan 1.
    const Case cases[] = {
        {{"power", "battery"}, 1, "no battery"},
        {{"takeback", "1"}, 1, "no fan 1"},
        {{"load", "150"}, 1, "usage: simmac ctl load"},
        {{"calls", "1"}, 1, "usage: simmac ctl calls"},
        {{"temp", "Nope", "50"}, 1, "no sensor"},
        {{"fail", "F0Ac", "300"}, 1, "RESULT 1...255"},
        {{"quit", "com.apple.Terminal"}, 1, "not running"},
        {{"launch", "bad id", "X"}, 1, "no bundle identifier"},
        {{"wake"}, 1, "not asleep"},
        {{"frobnicate"}, 1, "unknown command"},
        {{}, 2, "usage"},
        {{"--timeout", "0.0001", "state"}, 2, "from 0.001"},  // a zero socket timeout would wait for ever
    };
    for (const auto& c : cases) {
        const auto result = ctl(root_.path(), c.args);
        EXPECT_EQ(result.status, c.status) << ::testing::PrintToString(c.args);
        EXPECT_NE(result.err.find(c.message), std::string::npos)
            << ::testing::PrintToString(c.args) << ": " << result.err;
    }
    // An injected failure reaches SMC callers until it is switched off.
    EXPECT_EQ(ctl(root_.path(), {"fail", "F0Ac", "0x85"}).status, 0);
    SmcClient smc;
    EXPECT_EQ(smc.read("F0Ac", 4).result(), 0x85);
    EXPECT_EQ(ctl(root_.path(), {"fail", "F0Ac", "off"}).status, 0);
    EXPECT_EQ(smc.read("F0Ac", 4).result(), 0);

    TempRoot empty;
    // A root with no server running gives status 3.
    const auto none = ctl(empty.path(), {"state"});
    EXPECT_EQ(none.status, 3);
    EXPECT_NE(none.err.find("no machine answers"), std::string::npos) << none.err;
}

TEST_F(Serve, BadInputDropsOnlyThatClient) {
    start("two-fan-laptop");
    SmcClient smc;
    // 'Z' starts a record no protocol knows, and nine bytes are only part of an SMC record.
    const std::uint8_t junk[] = {'Z', 1, 2, 3, 4, 5, 6, 7, 8};
    {
        auto hid = iokit::UnixSocket::connect(socket("hid.sock"), 5s);
        ASSERT_TRUE(hid);
        ASSERT_TRUE(hid->sendAll(junk, sizeof junk));
        std::uint8_t byte;
        EXPECT_FALSE(hid->receiveAll(&byte, 1)) << "an unknown HID operation closes the connection";
    }
    {
        // This client sends a partial SMC record and disconnects; the server must drop it without
        // affecting the others.
        auto half = iokit::UnixSocket::connect(socket("smc.sock"), 5s);
        ASSERT_TRUE(half);
        ASSERT_TRUE(half->sendAll(junk, sizeof junk));  // part of a record, then gone
    }
    // Each line is sent on a fresh events connection: text that is not JSON, a non-object, an
    // unknown op, a ctl request with non-text args, and a 70000-byte line.
    for (const std::string& line :
         {std::string("not json\n"), std::string("[1,2]\n"), std::string("{\"op\":\"dance\"}\n"),
          std::string("{\"op\":\"ctl\",\"args\":[1]}\n"), std::string(70000, 'x') + "\n"}) {
        auto events = events::EventStream::connect(socket("events.sock"));
        ASSERT_TRUE(events);
        const auto fd = events->fd();
        ASSERT_EQ(::send(fd, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));
        bool errorSeen = false;
        // The stop predicate never matches, so waitFor keeps reading until the server closes the
        // connection or 5 s pass.
        events->waitFor([&](const Json& message) { errorSeen = errorSeen || message.contains("error"); },
                        [](const Json&) { return false; }, 5s);
        EXPECT_FALSE(events->isOpen()) << "closed after " << line.substr(0, 30);
        // Short lines must get an error message before the close; for the 70000-byte line only the
        // close is checked.
        if (line.size() < 100) {
            EXPECT_TRUE(errorSeen) << line;
        }
    }
    // After all of the above, the clients that behaved are still served.
    EXPECT_EQ(smc.number("FNum"), 2) << "the machine serves on";
    EXPECT_EQ(ctl(root_.path(), {"read", "FNum"}).status, 0);
}

TEST_F(Serve, RequestsAreCountedPerClientProcessAndOutliveTheConnection) {
    start("two-fan-laptop");
    // A child with connections of its own: three SMC calls and one HID request, then it ends.
    const pid_t child = ::fork();
    if (child == 0) {
        const io_service_t service = IOServiceGetMatchingService(kIOMainPortDefault, "AppleSMC");
        io_connect_t connection = 0;
        if (service == 0 || IOServiceOpen(service, mach_task_self(), 0, &connection) != kIOReturnSuccess) ::_exit(11);
        iokit::SMCRecord in{}, out{};
        simmac::smc::setU32(in, simmac::smc::keyOffset, simmac::smc::keyCode("FNum"));
        in[simmac::smc::commandOffset] = simmac::smc::keyInfo;
        // Three key-info calls on FNum; the child makes nothing else over SMC.
        for (int i = 0; i < 3; ++i) {
            std::size_t size = out.size();
            if (IOConnectCallStructMethod(connection, 2, in.data(), in.size(), out.data(), &size) != kIOReturnSuccess)
                ::_exit(12);
        }
        // A HID connection left from an earlier test's machine in this program fails once, then reconnects.
        ::_exit(iokit::hidServices() || iokit::hidServices() ? 0 : 13);
    }
    ASSERT_EQ(waitForExit(child, 10s), 0);
    SmcClient smc;
    // number() makes two SMC calls, one for the key's information and one for its value, which is
    // why this process is counted with smc 2 below.
    EXPECT_EQ(smc.number("FNum"), 2);  // a key's information, then its value

    const auto result = ctl(root_.path(), {"calls"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto calls = Json::parse(result.out);
    const auto of = [&](pid_t pid) {
        for (const auto& entry : calls)
            if (entry["pid"] == pid) return entry;
        return Json();
    };
    EXPECT_EQ(of(child), (Json{{"pid", child}, {"smc", 3}, {"hid", 1}})) << calls.dump();
    EXPECT_EQ(of(::getpid()), (Json{{"pid", ::getpid()}, {"smc", 2}, {"hid", 0}})) << calls.dump();
    // Only these two processes appear. A connection that sent nothing, or the ctl connection used
    // to fetch the counts, is not listed.
    EXPECT_EQ(calls.size(), 2u) << "a connection that sends nothing is no caller: " << calls.dump();
}

TEST_F(Serve, RequestsSentTogetherAreAnsweredInOrderAndTogether) {
    start("two-fan-laptop");
    SmcClient smc;
    // More records than go out in one write: reads, key infos and a missing key.
    const char* keys[] = {"F0Mn", "F1Mx", "Tp01", "NoKy", "FNum"};
    std::vector<iokit::SMCRecord> inputs;
    std::vector<Answer> single;
    // Keys repeat every 5 and read/info alternates every 2, so each key gets both kinds: i=0 reads
    // F0Mn, i=5 asks its info. NoKy is not in the table.
    for (int i = 0; i < 150; ++i) {
        const char* key = keys[i % 5];
        const bool read = i % 2 == 0;
        iokit::SMCRecord in{};
        simmac::smc::setU32(in, simmac::smc::keyOffset, simmac::smc::keyCode(key));
        in[simmac::smc::commandOffset] = read ? simmac::smc::readKey : simmac::smc::keyInfo;
        simmac::smc::setU32(in, simmac::smc::dataSizeOffset, read ? 4 : 0);
        inputs.push_back(in);
        // The same requests answered one at a time are the reference the batch must match,
        // including failures.
        single.push_back(read ? smc.read(key, 4) : smc.info(key));
    }
    const auto counted = [&] {
        for (const auto& entry : Json::parse(ctl(root_.path(), {"calls"}).out))
            if (entry["pid"] == ::getpid()) return entry["smc"].get<long long>();
        return 0LL;
    };
    // Taken after the single requests, so the difference counts only the batch.
    const long long before = counted();
    std::vector<iokit::SMCRecord> outputs(inputs.size());
    // Every slot is prefilled, so a status the batch call never writes does not match the
    // reference.
    std::vector<kern_return_t> results(inputs.size(), 12345);
    iokit::callStructMethods(smc.connection(), 2, inputs.size(), inputs.data(), iokit::wire::smcRecordSize,
                             outputs.data(), results.data());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(results[i], single[i].status) << i;
        EXPECT_EQ(outputs[i], single[i].record) << i;
    }
    EXPECT_EQ(counted() - before, 150) << "each record is one call of the machine";

    // The machine writes the answers to requests that came together in one piece.
    auto raw = iokit::UnixSocket::connect(socket("smc.sock"), 5s);
    ASSERT_TRUE(raw);
    // Three whole records sent in one write on a raw connection.
    ASSERT_TRUE(raw->sendAll(inputs.data(), 3 * iokit::wire::smcRecordSize));
    pollfd entry{raw->fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 5000), 1);
    // The buffer is one byte larger than three replies, so a single non-blocking recv returns
    // exactly that many bytes only if the server answered all three together and added nothing.
    std::uint8_t replies[3 * iokit::wire::smcReplySize + 1];
    EXPECT_EQ(::recv(raw->fd(), replies, sizeof replies, MSG_DONTWAIT), 3 * iokit::wire::smcReplySize);

    // HID requests likewise, against the single answers.
    const auto services = iokit::hidServices().value_or(std::vector<iokit::HIDService>{});
    ASSERT_GT(services.size(), 10u);
    auto asked = services;
    asked.push_back(0xDEAD);  // a handle the machine does not know
    const auto products = iokit::hidProducts(asked);
    const auto temperatures = iokit::hidTemperatures(asked);
    ASSERT_EQ(products.size(), asked.size());
    ASSERT_EQ(temperatures.size(), asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(products[i], iokit::hidProduct(asked[i])) << i;
        EXPECT_EQ(temperatures[i], iokit::hidTemperature(asked[i])) << i;
    }
    // The unknown handle yields an empty product and an empty temperature.
    EXPECT_FALSE(products.back() || temperatures.back());
}

TEST_F(Serve, ConnectionsOnSeveralThreadsDoNotMixUpReplies) {
    start("two-fan-laptop");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread has its own connection. Even threads expect F0Mn to read 1200 and odd
        // threads expect F1Mx to read 6241, so a reply delivered to the wrong thread shows up as a
        // mismatch. Every 20th round also checks that a HID read works.
        threads.emplace_back([&, t] {
            SmcClient smc;
            const char* key = t % 2 == 0 ? "F0Mn" : "F1Mx";
            const double expected = t % 2 == 0 ? 1200 : 6241;
            for (int i = 0; i < 200; ++i) {
                if (smc.number(key) != expected) ++wrong;
                if (i % 20 == 0 && std::isnan(hidTemperature("PMU tdie2"))) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(Serve, SigtermStopsCleanly) {
    start("fanless-laptop");
    ASSERT_TRUE(fs::exists(socket("smc.sock")));
    SmcClient smc;
    EXPECT_EQ(smc.number("FNum"), 0);
    // terminate returns the server's exit status, and a clean stop is 0.
    EXPECT_EQ(serve_->terminate(), 0) << serve_->log();
    // A clean stop removes every socket and the identity file.
    for (const char* name : {"smc.sock", "hid.sock", "events.sock", "machine.json"}) {
        EXPECT_FALSE(fs::exists(socket(name))) << name;
    }
    // The connection opened earlier now reports that no device is there, and a new lookup for the
    // service finds nothing.
    EXPECT_EQ(smc.read("FNum", 1).status, kIOReturnNoDevice) << "an open connection fails once the machine is gone";
    EXPECT_EQ(IOServiceGetMatchingService(kIOMainPortDefault, "AppleSMC"), 0u);
    EXPECT_NE(serve_->log().find("SIGTERM"), std::string::npos);
}

TEST_F(Serve, OnTheWallClockTheMachineMovesByItself) {
    // With a 0.05 s tick and no manual clock option, the server advances on its own timer.
    start("two-fan-laptop", {"--tick", "0.05"});
    EXPECT_EQ(ctl(root_.path(), {"load", "100"}).status, 0);
    SmcClient smc;
    const double cpu = smc.number("Tp01");
    // Poll, bounded: the machine's own timer is what moves it.
    const auto deadline = std::chrono::steady_clock::now() + testsupport::stretched(10s);
    while (smc.number("Tp01") <= cpu && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_GT(smc.number("Tp01"), cpu);
    // On this clock, the state's clock value has passed zero.
    EXPECT_GT(Json::parse(ctl(root_.path(), {"state"}).out)["clock"].get<double>(), 0);
}

TEST_F(Serve, ATickTooShortForATimerIsRefused) {
    // Ticks below 0.001 s are refused at startup with usage status 2.
    SimmacServe serve(root_.path(), {"--machine", "two-fan-laptop", "--tick", "0.0004"}, "tick.log");
    EXPECT_EQ(serve.exited(10s), 2) << "a zero-length timer would spin";
    EXPECT_NE(serve.log().find("from 0.001"), std::string::npos) << serve.log();
}

TEST_F(Serve, ASecondMachineOnTheSameRootIsRefused) {
    start("two-fan-laptop");
    // A second server on a root already in use exits with status 1, and the first server keeps its
    // two-fan machine.
    SimmacServe second(root_.path(), {"--machine", "one-fan-desktop", "--clock", "manual"}, "second.log");
    EXPECT_EQ(second.exited(10s), 1);
    EXPECT_NE(second.log().find("another machine is serving"), std::string::npos) << second.log();
    SmcClient smc;
    EXPECT_EQ(smc.number("FNum"), 2) << "the first machine still serves";
}

}  // namespace
