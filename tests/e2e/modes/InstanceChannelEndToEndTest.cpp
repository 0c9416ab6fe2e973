// The application started where its runtime folder is not the user's own: a
// folder planted in the temporary folder under the name Qt looks for, and
// another user's listener in the shared temporary folder itself.

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/simmac/SimmacProcess.h"
#include "tests/support/Eventually.h"
#include "tests/support/Programs.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using simmac::test::fileText;
using simmac::test::TempRoot;

// Answers "ok" to whoever connects, as a hostile listener would; counts them.
class Impostor {
public:
    explicit Impostor(const fs::path& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zero-initialised and at most sizeof(sun_path) - 1 bytes are copied, so a
        // long path is cut short but the name always keeps its terminating NUL.
        path.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
        // If either bind or listen fails, listening() reports false and no thread starts, so the
        // destructor finds nothing to join.
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(fd_, 4) == 0;
        if (!listening_) return;
        // The accept loop runs until accept fails or stopping_ is set; a caller connecting after
        // that gets no answer.
        thread_ = std::thread([this] {
            while (true) {
                const int peer = ::accept(fd_, nullptr, nullptr);
                // A connection accepted just as the destructor runs is closed unanswered and is
                // not counted.
                if (peer < 0 || stopping_) {
                    if (peer >= 0) ::close(peer);
                    return;
                }
                // Each connection is counted before it is answered, so a client that has read "ok"
                // has already been counted.
                ++answered_;
                (void)!::write(peer, "ok\n", 3);
                ::close(peer);
            }
        });
    }
    ~Impostor() {
        // The steps run in this order: stopping_ is set, then shutdown wakes the blocked accept,
        // then the thread is joined. The descriptor is closed only after that, so the thread never
        // uses a closed descriptor.
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    bool listening() const { return listening_; }
    int answered() const { return answered_; }

private:
    int fd_ = -1;
    bool listening_ = false;
    // Both counters are atomics because the accept thread writes them while the test thread reads
    // them.
    std::atomic<bool> stopping_ = false;
    std::atomic<int> answered_ = 0;
    std::thread thread_;
};

TEST(InstanceChannel, AForeignRuntimeFolderIsRefusedAloudAndTheApplicationRuns) {
    TempRoot home;
    TempRoot machine;
    const fs::path shared = home.path() / "tmp";
    fs::create_directories(shared);
    // The mode 01777 makes the folder world-writable with the sticky bit, as a shared temporary
    // folder is.
    fs::permissions(shared, fs::perms(01777));
    fs::create_directories(home.path() / "home");
    // The folder Qt takes when the session names none, made by someone else.
    const fs::path planted = shared / ("runtime-" + std::string(::getpwuid(::geteuid())->pw_name));
    // As root, the planted folder is handed to uid 65534 so that another user owns it. Without
    // root chown is impossible, so the planted name is instead a symlink to a 0700 folder.
    if (::geteuid() == 0) {
        fs::create_directory(planted);
        ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
        fs::permissions(planted, fs::perms(0700));
    } else {
        fs::create_directories(home.path() / "elsewhere");
        fs::permissions(home.path() / "elsewhere", fs::perms(0700));
        fs::create_directory_symlink(home.path() / "elsewhere", planted);
    }
    // The impostor listens in the shared folder itself, under the channel's name, where a fallback
    // outside the runtime folder would connect.
    Impostor impostor(shared / "dev.morvane.fancontrol.reopen");
    ASSERT_TRUE(impostor.listening());

    const auto err = home.path() / "app.err";
    testsupport::ChildProcess::Options how;
    how.standardError = err;
    // XDG_RUNTIME_DIR is empty, so the application has to take its runtime folder from under
    // TMPDIR.
    how.environment = {
        {"QT_QPA_PLATFORM", "offscreen"},
        {"TMPDIR", shared.string()},
        {"XDG_RUNTIME_DIR", ""},
        {"HOME", (home.path() / "home").string()},
        {"XDG_DATA_HOME", (home.path() / "home/.local/share").string()},
        {"XDG_CONFIG_HOME", (home.path() / "home/.config").string()},
        {"SIMMAC_ROOT", machine.path().string()},
    };
    testsupport::ChildProcess application(testsupport::programs::application, {}, how);
    const auto said = [&] { return fileText(err).find("no instance channel") != std::string::npos; };
    // The wait ends on the message or on the application exiting, whichever comes first within
    // 20s. The checks below tell the two apart.
    EXPECT_TRUE(testsupport::eventually([&] { return said() || !application.running(); }, 20s));
    EXPECT_TRUE(said()) << fileText(err);
    EXPECT_TRUE(application.running()) << "the application ended: " << fileText(err);
    EXPECT_EQ(impostor.answered(), 0) << "the instance channel reached the shared folder";
    application.stop();
}

}  // namespace
