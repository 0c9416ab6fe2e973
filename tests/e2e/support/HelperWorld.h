#pragma once
// A private simulated machine for one end-to-end test: its own root folder,
// `simmac serve` on it, the helper started on it (directly, or through the
// installer script), clients, and `simmac ctl`. Everything stops with the object.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Quellis/protocol/HelperInfo.h"
#include "platform/json/Json.h"
#include "tests/simmac/SimmacProcess.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/Programs.h"
#include "tests/support/TemporaryFolder.h"

namespace e2e {

using namespace std::chrono_literals;
using Process = testsupport::ChildProcess;
using testsupport::eventually;
using testsupport::Result;
using testsupport::run;

namespace programs = testsupport::programs;
inline const std::filesystem::path& bundle = programs::bundle;
inline const std::filesystem::path helperProgram = bundle / "Contents/MacOS/vek-helper";
inline const std::filesystem::path installer = bundle / "Contents/Resources/install-helper.sh";
inline const std::filesystem::path& simmacProgram = testsupport::programs::simmac;
inline const std::filesystem::path& signedClient = testsupport::programs::helperTestClient;
inline const std::filesystem::path& unsignedClient = testsupport::programs::unsignedHelperTestClient;
inline const std::filesystem::path& adHocHelper = testsupport::programs::adHocHelper;

// One connection to the helper, held by a client process that runs the lines it
// is sent ("hello", "apply <json>", "status", "release") and prints one line per reply.
class Client {
public:
    struct Options {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;  // besides SIMMAC_ROOT
        std::optional<uid_t> user;
    };
    Client(const std::filesystem::path& program, const std::filesystem::path& root, Options options = {});
    // The reply line to a command, such as "apply ok", "apply fuse:100",
    // "status {...}" or "error <why>"; "no reply" when none came in time.
    std::string call(const std::string& command);
    // The status record, or none when the call failed.
    std::optional<Json> status();
    // Ends the client, which closes its connection.
    void close();
    Process& process() { return process_; }

private:
    Process process_;
};

class HelperWorld {
public:
    explicit HelperWorld(const std::string& machine = "two-fan-laptop");
    ~HelperWorld();

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path helperLog() const {
        return root_ / std::filesystem::path(HelperInfo::logPath).relative_path();
    }
    std::filesystem::path helperSocket() const { return root_ / "var/run/xpc/dev.morvane.fancontrol.helper.sock"; }

    // The helper as a child of the test, standard error into helperLog() (or
    // as the options say); waits until it listens.
    Process& startHelper(const std::filesystem::path& program = helperProgram);
    Process& startHelper(const std::filesystem::path& program, Process::Options options);
    Process& helper() { return *helper_; }
    Client client(const std::filesystem::path& program = signedClient, Client::Options options = {}) {
        return Client(program, root_, std::move(options));
    }
    // The installer script run on this machine.
    Result install(const std::vector<std::string>& arguments = {});
    // The process ids the installer recorded; none when there is no such file.
    std::optional<pid_t> recordedPid(const std::string& file) const;

    Result ctl(const std::vector<std::string>& arguments);
    // The machine's service stops and starts again, as a fresh machine of the
    // same kind: every connection to it ends. False (with the log in why)
    // when the new one does not come up.
    bool restartMachine(std::string& why);
    // One fan as the machine reports it ("manual", "target", "actual", ...).
    Json fan(int index);
    bool manual(int index) { return fan(index).value("manual", false); }
    std::string log() const;
    // The helper logged line and both fans are automatic. The helper logs a
    // release once it has given every fan back, so a fan seen automatic alone
    // may come a moment before the line.
    bool gaveBack(const std::string& line) { return log().find(line) != std::string::npos && !manual(0) && !manual(1); }

private:
    testsupport::TemporaryFolder folder_;
    std::filesystem::path root_;
    std::string machine_;
    int serves_ = 1;
    std::unique_ptr<simmac::test::SimmacServe> simmac_;
    std::unique_ptr<Process> helper_;
};

}  // namespace e2e
