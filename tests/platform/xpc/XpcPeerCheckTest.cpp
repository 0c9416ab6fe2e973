// The service checks every peer's code before any of its calls runs: clients
// run as separate processes, signed, unsigned and tampered with.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <tuple>

#include "XpcTestSupport.h"
#include "platform/security/OpenSSL.h"
#include "platform/security/Signer.h"
#include "platform/security/VerifiedHashes.h"
#include "platform/xpc/Listener.h"
#include "platform/xpc/ServiceSocket.h"

namespace {

// Copies the peer program, found at XPC_PEER, to a new place with mode 0755, replacing any earlier
// copy.
void copyProgram(const std::filesystem::path& to) {
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(XPC_PEER, to, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(to, std::filesystem::perms(0755));
}

// Signs with the fixed identifier that the requirements below name. A null identity is used for
// the ad hoc kind, and main names a bundle's main executable. A failed ASSERT here fails the test
// and returns at once.
void sign(const std::filesystem::path& path, const security::SigningIdentity* identity, std::string main = {}) {
    security::SigningRequest request;
    request.identifier = "dev.morvane.tests.peer";
    request.identity = identity;
    request.mainExecutable = std::move(main);
    // signCode gives back nullopt when signing succeeded.
    ASSERT_EQ(security::signCode(path, request), std::nullopt);
}

// Changes one byte of the program's marker text.
void tamper(const std::filesystem::path& path) {
    std::string content;
    {
        std::ifstream in(path, std::ios::binary);
        // The whole file is read, and the input closed by the inner scope, before the ofstream
        // truncates it.
        content.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto at = content.find("XPC-PEER-MARKER-0");
    ASSERT_NE(at, std::string::npos);
    // Index 16 is the last character of the 17-character marker, so its trailing 0 becomes 1 and
    // the signed bytes no longer match.
    content[at + 16] = '1';
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// One peer setup for the parametrised test. kind picks how the program is built and signed, served
// says whether its call should be answered, and requirementSet whether the connection gets a code
// signing requirement.
struct Peer {
    const char* name;
    // bundle and the kinds after it must stay last, since the test picks the bundle setup with
    // kind >= bundle.
    enum Kind {
        certificate,
        unsigned_,
        tampered,
        adHoc,
        bundle,         // the main executable of a signed bundle
        bundleChanged,  // ... whose resources changed after signing
        bundleNotMain,  // another, unsigned program inside a signed bundle
    } kind;
    bool served;
    bool requirementSet = true;
};

// Lets gtest print a parameter by its name.
void PrintTo(const Peer& peer, std::ostream* out) { *out << peer.name; }

// Each peer is checked in the listener's process and in a child forked for the check.
class PeerCheck : public ::testing::TestWithParam<std::tuple<Peer, xpc::PeerCheck>> {};

TEST_P(PeerCheck, OnlyThePinnedSignedPeerReachesAnOperation) {
    // where says whether the check runs in the listener's process or in a forked child.
    const auto [peer, where] = GetParam();
    xpctest::TempRoot root;
    xpctest::EventLoop loop;
    xpctest::Monitor monitor;
    std::vector<std::string> operations;
    int invalidations = 0;

    const auto identity = security::SigningIdentity::generate("Peer Check Test");
    ASSERT_TRUE(identity);
    // The requirement pins the certificate by the upper-case hexadecimal SHA-1 of its DER bytes,
    // the form RequirementText parses.
    const std::string leaf = security::upperHex(security::sha1(security::certificateDer(identity->certificate.get())));
    const std::string requirement = R"(identifier "dev.morvane.tests.peer" and certificate leaf = H")" + leaf + "\"";

    auto program = root.path() / "peer";
    if (peer.kind >= Peer::bundle) {
        const auto bundle = root.path() / "Peer.app";
        std::filesystem::create_directories(bundle / "Contents/Resources");
        std::ofstream(bundle / "Contents/Resources/data.txt") << "data";
        copyProgram(bundle / "Contents/MacOS/peer");
        copyProgram(bundle / "Contents/MacOS/other");
        sign(bundle, &*identity, "Contents/MacOS/peer");
        // The resource is rewritten after signing with the same length. Its content then differs
        // from what the bundle's signature covered.
        if (peer.kind == Peer::bundleChanged) std::ofstream(bundle / "Contents/Resources/data.txt") << "dat4";
        program = bundle / "Contents/MacOS" / (peer.kind == Peer::bundleNotMain ? "other" : "peer");
    } else {
        copyProgram(program);
        if (peer.kind != Peer::unsigned_) sign(program, peer.kind == Peer::adHoc ? nullptr : &*identity);
        if (peer.kind == Peer::tampered) tamper(program);
    }

    // The service socket lives under the temporary root, so runs don't share a path.
    const auto socket = xpc::servicePath(root.path(), "dev.morvane.tests.peercheck");
    auto listener = xpc::Listener::create(loop.executor(), socket);
    listener->setPeerCheck(where);
    // The delegate returns true, accepting every connection. The handler records each operation's
    // name and answers with the single byte '2'.
    listener->setDelegate([&](const std::shared_ptr<xpc::ServerConnection>& connection) {
        // Without this the connection has no requirement, and the signedWithoutRequirement case
        // expects it to serve nobody.
        if (peer.requirementSet) connection->setCodeSigningRequirement(requirement);
        connection->setHandler([&](const std::string& operation, xpc::Bytes, xpc::Responder responder) {
            monitor.update([&] { operations.push_back(operation); });
            responder(xpc::Bytes{'2'});
        });
        connection->setInvalidationHandler([&] { monitor.update([&] { ++invalidations; }); });
        return true;
    });
    listener->resume();

    // The peer runs as its own process, given the socket and the operation as arguments. It exits
    // with 0 on a reply and 3 on an error.
    const auto result = xpctest::runProgram({program.string(), socket.string(), "helloWithReply:"});
    ASSERT_TRUE(monitor.waitFor([&] { return invalidations == 1; }));  // every end counts, refusals too
    loop.stop();
    // A refused peer must get an error, not a nil reply or a timeout, and no operation may have
    // been handled.
    if (peer.served) {
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.output, "reply:2\n");
        EXPECT_EQ(operations, std::vector<std::string>{"helloWithReply:"});
    } else {
        EXPECT_EQ(result.status, 3) << result.output;
        EXPECT_TRUE(operations.empty());
    }
}

// Eight peers, each run with both check places: sixteen cases.
INSTANTIATE_TEST_SUITE_P(
    Peers, PeerCheck,
    ::testing::Combine(::testing::Values(Peer{"signed", Peer::certificate, true},
                                         Peer{"unsigned", Peer::unsigned_, false},
                                         Peer{"tampered", Peer::tampered, false}, Peer{"adhoc", Peer::adHoc, false},
                                         Peer{"bundle", Peer::bundle, true},
                                         Peer{"bundleChanged", Peer::bundleChanged, false},
                                         Peer{"bundleNotMain", Peer::bundleNotMain, false},
                                         // A connection resumed without a requirement serves nobody.
                                         Peer{"signedWithoutRequirement", Peer::certificate, false, false}),
                       ::testing::Values(xpc::PeerCheck::inProcess, xpc::PeerCheck::inChild)),
    [](const auto& instance) {
        // Names get InChild added for forked checks, so the two cases of each peer stay distinct.
        return std::string(std::get<0>(instance.param).name) +
               (std::get<1>(instance.param) == xpc::PeerCheck::inChild ? "InChild" : "");
    });

// A peer check takes the hashes of unchanged signed files from the listener's
// remembered ones, also when the check runs in a child; a file changed after
// that, even with its modification time set back, is still refused.
class RememberedHashes : public ::testing::TestWithParam<xpc::PeerCheck> {};

TEST_P(RememberedHashes, AFileChangedAfterAnAcceptedCheckIsRefused) {
    // Without euid 0 the files created here would not be owned by root.
    if (::geteuid() != 0) GTEST_SKIP() << "only files that nobody but root can write are remembered";
    xpctest::TempRoot root;
    xpctest::EventLoop loop;
    xpctest::Monitor monitor;
    int invalidations = 0;

    const auto identity = security::SigningIdentity::generate("Peer Check Test");
    ASSERT_TRUE(identity);
    const std::string leaf = security::upperHex(security::sha1(security::certificateDer(identity->certificate.get())));
    const std::string requirement = R"(identifier "dev.morvane.tests.peer" and certificate leaf = H")" + leaf + "\"";
    const auto bundle = root.path() / "Peer.app";
    const auto data = bundle / "Contents/Resources/data.txt";
    std::filesystem::create_directories(data.parent_path());
    std::ofstream(data) << "data";
    copyProgram(bundle / "Contents/MacOS/peer");
    sign(bundle, &*identity, "Contents/MacOS/peer");

    // An hour on, every file has long settled.
    auto hashes = std::make_shared<security::VerifiedHashes>(
        [] { return std::chrono::system_clock::now() + std::chrono::hours(1); });
    const auto socket = xpc::servicePath(root.path(), "dev.morvane.tests.peercheck");
    auto listener = xpc::Listener::create(loop.executor(), socket);
    listener->setPeerCheck(GetParam());
    // The listener consults this shared set for every check, forked ones included, so the test can
    // read its size afterwards.
    listener->setVerifiedHashes(hashes);
    listener->setDelegate([&](const std::shared_ptr<xpc::ServerConnection>& connection) {
        connection->setCodeSigningRequirement(requirement);
        connection->setHandler(
            [](const std::string&, xpc::Bytes, xpc::Responder responder) { responder(xpc::Bytes{'2'}); });
        connection->setInvalidationHandler([&] { monitor.update([&] { ++invalidations; }); });
        return true;
    });
    listener->resume();
    const std::vector<std::string> call{(bundle / "Contents/MacOS/peer").string(), socket.string(), "helloWithReply:"};

    const auto first = xpctest::runProgram(call);
    ASSERT_TRUE(monitor.waitFor([&] { return invalidations == 1; }));
    EXPECT_EQ(first.output, "reply:2\n");
    EXPECT_EQ(hashes->size(), 2u) << "the program and its resource";

    // The new text has the same length and the modification time is restored, so only the change
    // time moves. Lookups also depend on the change time.
    const auto written = std::filesystem::last_write_time(data);
    std::ofstream(data, std::ios::trunc) << "dat4";
    std::filesystem::last_write_time(data, written);
    const auto second = xpctest::runProgram(call);
    ASSERT_TRUE(monitor.waitFor([&] { return invalidations == 2; }));
    loop.stop();
    // The changed resource must be refused even though hashes of the bundle are on record, so the
    // peer gets an error.
    EXPECT_EQ(second.status, 3) << second.output;
}

// Runs the test with the check in the listener's process and in a forked child, named InProcess
// and InChild.
INSTANTIATE_TEST_SUITE_P(Checks, RememberedHashes,
                         ::testing::Values(xpc::PeerCheck::inProcess, xpc::PeerCheck::inChild),
                         [](const auto& instance) {
                             return instance.param == xpc::PeerCheck::inChild ? "InChild" : "InProcess";
                         });

}  // namespace
