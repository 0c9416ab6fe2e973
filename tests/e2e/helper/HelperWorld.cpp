/*
 * Runs a private simulated machine for each test: a simmac server under a temporary root, the
 * helper started against it, and clients driven by line commands on their standard input. The
 * constructor returns only once simmac's SMC socket exists, and startHelper returns only once the
 * helper's socket exists. ctl and fan query the machine through simmac ctl. The destructor stops
 * any installer-started helper, then the helper and simmac, and removes the root.
 */
#include "tests/e2e/helper/HelperWorld.h"

#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace e2e {

Client::Client(const std::filesystem::path& program, const std::filesystem::path& root)
    : process_(program, {}, {{{"SIMMAC_ROOT", root.string()}}, std::nullopt, root / "client.log", true}) {}

std::string Client::call(const std::string& command) {
    process_.send(command);
    // A missing reply within 15 s becomes "no reply", so comparisons fail instead of hanging.
    return process_.readLine(15s).value_or("no reply");
}

std::optional<Json> Client::status() {
    const std::string reply = call("status");
    // Replies such as "error ..." or "no reply" give nullopt; the rest after the 7-character
    // "status " prefix is parsed as JSON.
    if (!reply.starts_with("status ")) return std::nullopt;
    return Json::parse(reply.substr(7));
}

void Client::close() {
    // Ending standard input lets the client leave on its own; the wait allows it 5 s.
    process_.closeInput();
    process_.wait(5s);
}

HelperWorld::HelperWorld(const std::string& machine) : folder_("morvane-helper"), root_(folder_.path()) {
    simmac_ = std::make_unique<Process>(
        simmacProgram, std::vector<std::string>{"serve", "--root", root_.string(), "--machine", machine},
        Process::Options{{{"SIMMAC_ROOT", root_.string()}}, std::nullopt, root_ / "simmac.log", false});
    const auto smcSocket = root_ / "var/run/simmac/smc.sock";
    // The wait also ends if simmac exits, and the second check tells that apart, so an early exit
    // throws.
    if (!eventually([&] { return std::filesystem::exists(smcSocket) || !simmac_->running(); }) ||
        !simmac_->running()) {
        throw std::runtime_error("simmac serve did not start; see " + (root_ / "simmac.log").string());
    }
}

HelperWorld::~HelperWorld() {
    // A helper the installer started is no child of ours; stop it by its recorded
    // id, when that process still runs the helper installed under this root.
    if (std::ifstream pidFile(root_ / "var/run/dev.morvane.fancontrol.helper.pid"); pidFile) {
        pid_t pid = 0;
        std::error_code error;
        const auto installed = root_ / "Library/PrivilegedHelperTools/dev.morvane.fancontrol.helper";
        // pid > 1 keeps kill away from 0 and 1, and the exe link check skips a process that reused
        // the recorded id.
        if (pidFile >> pid && pid > 1 &&
            std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string().starts_with(installed.string())) {
            ::kill(pid, SIGTERM);
            if (!eventually([&] { return ::kill(pid, 0) != 0; }, 5s)) ::kill(pid, SIGKILL);
        }
    }
    // The helper stops before simmac, and the root goes only after both.
    helper_.reset();
    simmac_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

Process& HelperWorld::startHelper(const std::filesystem::path& program) {
    std::filesystem::create_directories(helperLog().parent_path());
    helper_ = std::make_unique<Process>(program, std::vector<std::string>{},
                                        Process::Options{{{"SIMMAC_ROOT", root_.string()}}, std::nullopt, helperLog(), false});
    if (!eventually([&] { return std::filesystem::exists(helperSocket()) || !helper_->running(); }) ||
        !helper_->running()) {
        throw std::runtime_error("the helper did not start:\n" + log());
    }
    return *helper_;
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
