#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "MorvaneFanControl/core/services/HotKey.h"
#include "MorvaneFanControl/core/services/KeyRepeat.h"
#include "MorvaneFanControl/core/services/LoginItem.h"
#include "tests/core/MainLoop.h"
#include "tests/support/ChildProcess.h"

namespace morvane {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A private X server on a display it picks itself (it writes the number on its
// standard output); a child process of the test, so it is stopped with the
// test and dies with it.
class VirtualDisplay {
public:
    VirtualDisplay()
        : server_("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "320x200x24"},
                  {{}, std::nullopt, {}, true}) {
        if (const auto number = server_.readLine(30s); number && !number->empty()) name_ = ":" + *number;
    }
    // Ends the server as a crash would, without a goodbye to its clients.
    void stop(int signal = SIGTERM) {
        server_.signal(signal);
        server_.wait();
    }
    const std::string& name() const { return name_; }

private:
    testsupport::ChildProcess server_;
    std::string name_;
};

TEST(HotKey, WithoutAnXServerItIsUnavailableAndHarmless) {
    int presses = 0;
    {
        HotKey key([&] { ++presses; }, ":9417");
        EXPECT_FALSE(key.registered());
        ASSERT_TRUE(key.unavailable().has_value());
        EXPECT_NE(key.unavailable()->find("unavailable"), std::string::npos);
    }
    const char* saved = std::getenv("DISPLAY");
    const std::string keep = saved ? saved : "";
    unsetenv("DISPLAY");
    HotKey none([&] { ++presses; });
    EXPECT_FALSE(none.registered());
    if (saved) setenv("DISPLAY", keep.c_str(), 1);
    EXPECT_EQ(presses, 0);
}

TEST(HotKey, HoldsTheCombinationUntilDropped) {
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb did not start";
    auto first = std::make_unique<HotKey>([] {}, display.name());
    ASSERT_TRUE(first->registered()) << first->unavailable().value_or("");
    // The server gives a combination to one client only.
    HotKey second([] {}, display.name());
    EXPECT_FALSE(second.registered());
    first.reset();
    HotKey third([] {}, display.name());
    EXPECT_TRUE(third.registered()) << third.unavailable().value_or("");
}

TEST(HotKey, ALostXServerEndsTheWatchAndLeavesItUnavailable) {
    VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "Xvfb did not start";
    int presses = 0;
    HotKey key([&] { ++presses; }, display.name());
    ASSERT_TRUE(key.registered()) << key.unavailable().value_or("");
    EXPECT_TRUE(key.watching());

    display.stop(SIGKILL);
    // The socket at its end wakes the loop; left watched, it would do so again at once, forever.
    EXPECT_TRUE(spinUntil([&] { return !key.watching(); })) << "the watch stays on a closed connection";
    EXPECT_FALSE(key.registered());
    ASSERT_TRUE(key.unavailable().has_value());
    EXPECT_NE(key.unavailable()->find("ended"), std::string::npos) << *key.unavailable();
    EXPECT_EQ(presses, 0);
}

// A held key comes back from the server as repeated presses: as a release
// and a press of one time stamp, or (detectable auto-repeat) as presses
// without releases. Only a press after a real release is new.
TEST(HotKey, AHeldKeyFiresOncePerPress) {
    KeyRepeat repeat;
    constexpr std::uint8_t f = 41, g = 42;
    EXPECT_TRUE(repeat.press(f, 1000));
    for (std::uint32_t time = 1500; time < 3500; time += 33) {
        repeat.release(f, time);
        EXPECT_FALSE(repeat.press(f, time)) << time;
    }
    EXPECT_FALSE(repeat.press(f, 3600)) << "a press without a release";
    repeat.release(f, 3700);
    EXPECT_TRUE(repeat.press(f, 3800)) << "released, then pressed again";
    repeat.release(f, 3900);
    EXPECT_TRUE(repeat.press(g, 3900)) << "another key at the release's time";
}

TEST(LoginItem, EntryIsCreatedAndRemovedInTheConfigurationFolder) {
    const fs::path config = std::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(LoginItem::entryFile(), config / "autostart" / "dev.morvane.fancontrol.desktop");
    EXPECT_EQ(LoginItem::status(), LoginItem::Status::notRegistered);

    const fs::path program = "/opt/Morvane Fan Control.app/Contents/MacOS/MorvaneFanControl";
    EXPECT_EQ(LoginItem::set(true, program), std::nullopt);
    EXPECT_EQ(LoginItem::status(), LoginItem::Status::enabled);
    std::ifstream in(LoginItem::entryFile());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Exec=\"" + program.string() + "\"\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Type=Application\n"), std::string::npos);

    EXPECT_EQ(LoginItem::set(false), std::nullopt);
    EXPECT_FALSE(fs::exists(LoginItem::entryFile()));
    EXPECT_EQ(LoginItem::status(), LoginItem::Status::notRegistered);
    EXPECT_EQ(LoginItem::set(false), std::nullopt);  // already off

    // The running executable registers too.
    EXPECT_EQ(LoginItem::set(true), std::nullopt);
    EXPECT_EQ(LoginItem::status(), LoginItem::Status::enabled);
    EXPECT_EQ(LoginItem::set(false), std::nullopt);
}

TEST(LoginItem, RefusalsComeBackAsText) {
    // A path with a line break would smuggle keys into the entry.
    EXPECT_TRUE(LoginItem::set(true, "/opt/app\nExec=/bin/evil").has_value());
    EXPECT_TRUE(LoginItem::set(true, "relative/app").has_value());
    EXPECT_EQ(LoginItem::status(), LoginItem::Status::notRegistered);
    // A file where the autostart folder belongs.
    fs::remove_all(LoginItem::entryFile().parent_path());
    fs::create_directories(LoginItem::entryFile().parent_path().parent_path());
    std::ofstream(LoginItem::entryFile().parent_path()) << "in the way";
    const auto refusal = LoginItem::set(true, "/opt/app");
    EXPECT_TRUE(refusal.has_value() && !refusal->empty());
    fs::remove(LoginItem::entryFile().parent_path());
}

TEST(LoginItem, ExecValueQuotesEveryCharacter) {
    EXPECT_EQ(LoginItem::execValue("/a b/c"), "\"/a b/c\"");
    EXPECT_EQ(LoginItem::execValue("/a\"$`/c"), "\"/a\\\\\"\\\\$\\\\`/c\"");
    EXPECT_EQ(LoginItem::execValue("/a\\b"), "\"/a\\\\\\\\b\"");
    EXPECT_EQ(LoginItem::execValue("/100%"), "\"/100%%\"");
}

}  // namespace

}  // namespace morvane
