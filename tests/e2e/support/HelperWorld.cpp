/*
 * Sets up a simulated machine under a private temporary root, together with the helper programs
 * that run against it. HelperWorld starts simmac serve when constructed and throws when it is not
 * ready; it can restart it, start a helper and wait for its socket, run the installer, and run
 * simmac ctl to read fan state as JSON. Client talks to a program through its standard input and
 * output, one command line in and one reply line out. Every process started here gets SIMMAC_ROOT
 * set to the root. The destructor stops the processes the installer started by their recorded ids,
 * then its own children, then removes the root.
 */
#include "tests/e2e/support/HelperWorld.h"

#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace e2e {

namespace {

std::map<std::string, std::string> withRoot(std::map<std::string, std::string> environment,
                                            const std::filesystem::path& root) {
    // Overrides any SIMMAC_ROOT the caller passed.
    environment["SIMMAC_ROOT"] = root.string();
    return environment;
}

// Whether the process runs the program (a script: its interpreter's first argument).
bool runs(pid_t pid, const std::filesystem::path& program) {
    std::error_code error;
    // A prefix match on the executable's link, so a link whose target ends in " (deleted)" still
    // counts.
    if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error)
            .string()
            .starts_with(program.string()))
        return true;
    // cmdline holds NUL-separated arguments; for "/bin/sh\0<script>\0" the second one is compared
    // with the program.
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
    std::string interpreter, script;
    return std::getline(file, interpreter, '\0') && std::getline(file, script, '\0') && script == program.string();
}

void stopRecorded(std::optional<pid_t> pid, const std::filesystem::path& program) {
    // Ids 0 and 1 and negatives are never signalled, and the program check keeps a reused id from
    // being killed.
    if (!pid || *pid <= 1 || !runs(*pid, program)) return;
    ::kill(*pid, SIGTERM);
    // kill with signal 0 fails once the process is gone; after 5 s without that, SIGKILL.
    if (!eventually([&] { return ::kill(*pid, 0) != 0 || !runs(*pid, program); }, 5s)) ::kill(*pid, SIGKILL);
}

}  // namespace

Client::Client(const std::filesystem::path& program, const std::filesystem::path& root, Options options)
    : process_(program, options.arguments,
               {withRoot(std::move(options.environment), root), options.user, root / "client.log", true}) {}

std::string Client::call(const std::string& command) {
    process_.send(command);
    // After 15 s without a line the reply is "no reply", which status() turns into nullopt.
    return process_.readLine(15s).value_or("no reply");
}

std::optional<Json> Client::status() {
    const std::string reply = call("status");
    if (!reply.starts_with("status ")) return std::nullopt;
    // 7 skips the "status " prefix.
    return Json::parse(reply.substr(7));
}

void Client::close() {
    process_.closeInput();
    // Closing standard input tells the program to end; the wait is bounded at 5 s.
    process_.wait(5s);
}

HelperWorld::HelperWorld(const std::string& machine)
    : folder_("morvane-helper"), root_(folder_.path()), machine_(machine) {
    simmac_ = std::make_unique<simmac::test::SimmacServe>(root_, std::vector<std::string>{"--machine", machine});
    if (!simmac_->ready()) throw std::runtime_error(simmac_->whyNotReady());
}

HelperWorld::~HelperWorld() {
    // A supervisor and a helper the installer started are no children of ours;
    // stop them by their recorded ids, when those processes still run the
    // programs installed under this root. The supervisor first, or it would
    // start the helper again.
    const auto tools = root_ / "Library/PrivilegedHelperTools";
    stopRecorded(recordedPid("dev.morvane.fancontrol.helper.supervisor.pid"),
                 tools / "dev.morvane.fancontrol.helper.supervisor");
    stopRecorded(recordedPid("dev.morvane.fancontrol.helper.pid"), tools / "dev.morvane.fancontrol.helper");
    helper_.reset();
    simmac_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

bool HelperWorld::restartMachine(std::string& why) {
    simmac_->terminate();
    simmac_.reset();
    std::error_code ignored;
    // The new serve starts without the previous run's machine file.
    std::filesystem::remove(iokit::wire::machineFilePath(root_), ignored);
    simmac_ = std::make_unique<simmac::test::SimmacServe>(root_, std::vector<std::string>{"--machine", machine_},
                                                          "serve-" + std::to_string(++serves_) + ".log");
    if (simmac_->ready()) return true;
    why = simmac_->whyNotReady();
    return false;
}

Process& HelperWorld::startHelper(const std::filesystem::path& program) {
    // The log's folder must exist before the process opens the log there.
    std::filesystem::create_directories(helperLog().parent_path());
    return startHelper(program, Process::Options{{}, std::nullopt, helperLog(), false});
}

Process& HelperWorld::startHelper(const std::filesystem::path& program, Process::Options options) {
    options.environment["SIMMAC_ROOT"] = root_.string();
    helper_ = std::make_unique<Process>(program, std::vector<std::string>{}, std::move(options));
    // Ends early when the helper exits; the second running() check tells a created socket from a
    // dead helper.
    if (!eventually([&] { return std::filesystem::exists(helperSocket()) || !helper_->running(); }) ||
        !helper_->running()) {
        throw std::runtime_error("the helper did not start:\n" + log());
    }
    return *helper_;
}

Result HelperWorld::install(const std::vector<std::string>& arguments) {
    return run(installer, arguments, {{"SIMMAC_ROOT", root_.string()}});
}

std::optional<pid_t> HelperWorld::recordedPid(const std::string& file) const {
    std::ifstream in(root_ / "var/run" / file);
    pid_t pid = 0;
    // nullopt when the file is missing or does not start with a number.
    if (!(in >> pid)) return std::nullopt;
    return pid;
}

Result HelperWorld::ctl(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"ctl", "--root", root_.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return run(simmacProgram, all, {{"SIMMAC_ROOT", root_.string()}});
}

Json HelperWorld::fan(int index) {
    const Result state = ctl({"state"});
    if (state.status != 0) throw std::runtime_error("simmac ctl state failed: " + state.output);
    return Json::parse(state.output).at("fans").at(static_cast<std::size_t>(index));
}

std::string HelperWorld::log() const {
    std::ifstream file(helperLog());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace e2e
