// The application's readers against `simmac serve` running as its own process:
// they find its fans and temperatures over its sockets, and see them rise when
// the machine is put under load.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Quellis/sensors/FanReader.h"
#include "Quellis/sensors/SensorReader.h"
#include "platform/iokit/IOKit.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A child process with its output in a file; stopped (SIGTERM, then SIGKILL) when destroyed.
class Child {
public:
    Child(const std::vector<std::string>& args, const fs::path& log) {
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd >= 0) {
                dup2(fd, STDOUT_FILENO);
                dup2(fd, STDERR_FILENO);
            }
            std::vector<char*> argv;
            for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status once the process has ended.
    int wait() {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(50ms);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

std::string contents(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ReadersOverTheSocket : public testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/e2e-readers-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root = folder;
        log = root / "simmac.log";
        setenv("SIMMAC_ROOT", root.c_str(), 1);
        iokit::useInProcess(nullptr, nullptr);
        server = std::make_unique<Child>(
            std::vector<std::string>{MORVANE_SIMMAC, "serve", "--root", root, "--machine", "two-fan-laptop",
                                     "--clock", "manual"},
            log);
        // Up once its SMC answers; a machine that never comes up fails the test, not hangs it.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!smc && std::chrono::steady_clock::now() < deadline) {
            try {
                smc = std::make_shared<SMC>();
            } catch (const SMCError&) {
                std::this_thread::sleep_for(20ms);
            }
        }
        ASSERT_TRUE(smc) << "simmac serve did not answer:\n" << contents(log);
    }
    void TearDown() override {
        smc.reset();
        server.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // `simmac ctl` on this machine; true when it succeeded.
    bool control(std::vector<std::string> args) {
        args.insert(args.begin(), {MORVANE_SIMMAC, "ctl", "--root", root});
        return Child(args, log).wait() == 0;
    }

    fs::path root;
    fs::path log;
    std::unique_ptr<Child> server;
    std::shared_ptr<SMC> smc;
};

TEST_F(ReadersOverTheSocket, SeeTheMachinesFansAndTemperaturesRiseUnderLoad) {
    FanReader fans(smc);
    SensorReader sensors(smc);
    ASSERT_EQ(fans.count(), 2);
    EXPECT_EQ(sensors.discoveredKeys(), 17);

    const auto idleFans = fans.fans();
    const auto idle = sensors.read();
    EXPECT_EQ(idleFans[0].maximum, 5779);
    EXPECT_EQ(idleFans[1].maximum, 6241);
    int hid = 0;
    for (const auto& reading : idle.readings) hid += reading.source == SensorReading::Source::hid;
    EXPECT_EQ(hid, 11);
    ASSERT_TRUE(idle.value(SensorGroup::hottest));

    ASSERT_TRUE(control({"load", "90"})) << contents(log);
    ASSERT_TRUE(control({"step", "120"})) << contents(log);

    const auto loaded = sensors.read();
    const auto loadedFans = fans.fans();
    ASSERT_TRUE(loaded.value(SensorGroup::hottest));
    EXPECT_GT(*loaded.value(SensorGroup::hottest), *idle.value(SensorGroup::hottest) + 10);
    EXPECT_GT(*loaded.value(SensorGroup::soc), *idle.value(SensorGroup::soc));
    EXPECT_GT(loadedFans[0].rpm, idleFans[0].rpm);
    EXPECT_GT(loadedFans[1].rpm, idleFans[1].rpm);
}

}  // namespace
