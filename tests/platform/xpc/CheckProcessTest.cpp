// Work in a child that the caller never waits for: the answer arrives on the
// caller's loop, a child that hangs is killed at its deadline while the loop
// goes on, and the child keeps no more than it was given.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "XpcTestSupport.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/xpc/CheckProcess.h"

namespace {

using namespace std::chrono_literals;

// Carries the one result of a child run across threads. answer stays empty until the completion
// has run; its inner optional is the child's text, or none.
struct CheckOutcome {
    xpctest::Monitor monitor;
    std::optional<std::optional<std::string>> answer;

    // The completion captures this, so the CheckOutcome must outlive the run it is passed to.
    std::function<void(std::optional<std::string>)> done() {
        return [this](std::optional<std::string> text) { monitor.update([&] { answer = std::move(text); }); };
    }
    std::optional<std::string> wait() {
        EXPECT_TRUE(monitor.waitFor([&] { return answer.has_value(); }));
        // If the wait times out, the expectation above fails and the result is none.
        return answer ? *answer : std::nullopt;
    }
};

TEST(CheckProcess, AnswerArrivesOnTheLoopAndAHangingChildIsKilledAtItsDeadlineWhileTheLoopTicks) {
    xpctest::EventLoop loop;
    CheckOutcome answered;
    xpc::runInChild(
        loop.executor(), {}, {}, [] { return std::string(100000, 'a'); }, answered.done());
    EXPECT_EQ(answered.wait(), std::string(100000, 'a'));

    // A check that never returns, with a deadline far off from the loop's point
    // of view: the loop runs other work meanwhile, then the deadline ends it.
    CheckOutcome hung;
    std::atomic<int> ticks{0};
    xpc::ChildLimits limits;
    limits.deadline = 300ms;
    loop.run([&] {
        xpc::runInChild(
            loop.executor(), limits, {},
            [] {
                // pause returns only after a caught signal, so the child never answers on its own
                // and only the deadline can end it.
                for (;;) ::pause();
                return std::string();
            },
            hung.done());
    });
    // ticks can only reach 1 if this posted work ran, which needs the loop not to be held up by
    // the hung check.
    loop.run([&] { ++ticks; });
    EXPECT_EQ(ticks, 1) << "the loop runs while the child hangs";
    EXPECT_EQ(hung.wait(), std::nullopt);

    CheckOutcome failed;
    xpc::runInChild(
        loop.executor(), {}, {}, []() -> std::string { throw std::runtime_error("no"); }, failed.done());
    EXPECT_EQ(failed.wait(), std::nullopt);
}

TEST(CheckProcess, TheChildKeepsOnlyTheNamedDescriptorsAndReadsAsTheGivenUser) {
    xpctest::EventLoop loop;
    // kept has close-on-exec and dropped does not. The child must keep the first because it is
    // named, and drop the second because it is not.
    const posix::FileDescriptor kept(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const posix::FileDescriptor dropped(::open("/dev/null", O_RDONLY));  // would survive even an exec
    ASSERT_TRUE(kept && dropped);
    xpc::ChildLimits limits;
    // The child is to read files as uid and gid 65534, which it reports back below.
    limits.fileUser = 65534;
    limits.fileGroup = 65534;
    CheckOutcome listed;
    xpc::runInChild(
        loop.executor(), limits, {kept.get()},
        [] {
            std::string open;
            // Each descriptor name is followed by a space, so searching with a space on both sides
            // can't match part of a longer number.
            for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
                open += entry.path().filename().string() + " ";
            // setfsuid and setfsgid given -1 change nothing and return the current ids, which are
            // the ids the child reads files as.
            return open + "| " + std::to_string(::setfsuid(static_cast<uid_t>(-1))) + " " +
                   std::to_string(::setfsgid(static_cast<gid_t>(-1)));
        },
        listed.done());
    const auto answer = listed.wait();
    ASSERT_TRUE(answer);
    const std::string fds = answer->substr(0, answer->find('|'));
    EXPECT_NE(fds.find(" " + std::to_string(kept.get()) + " "), std::string::npos) << *answer;
    EXPECT_EQ(fds.find(" " + std::to_string(dropped.get()) + " "), std::string::npos) << *answer;
    EXPECT_TRUE(answer->ends_with("| 65534 65534")) << *answer;
}

TEST(CheckProcess, AChildPastItsMemoryOrCPULimitEndsWithoutAnAnswer) {
    xpctest::EventLoop loop;
    xpc::ChildLimits limits;
    // 64 MiB of memory and one second of CPU. The deadline is 60 s, so the limits, not the
    // deadline, end the child.
    limits.memory = std::size_t{64} << 20;
    limits.cpu = std::chrono::seconds(1);
    limits.deadline = std::chrono::seconds(60);
    CheckOutcome greedy;
    xpc::runInChild(
        loop.executor(), limits, {},
        [] {
            std::vector<std::vector<char>> held;
            // 64 blocks of 16 MiB make 1 GiB in all, far above the 64 MiB limit.
            for (int i = 0; i < 64; ++i) held.emplace_back(std::size_t{16} << 20, 'x');
            return std::string("allocated");
        },
        greedy.done());
    EXPECT_EQ(greedy.wait(), std::nullopt);

    CheckOutcome spinning;
    xpc::runInChild(
        loop.executor(), limits, {},
        [] {
            // volatile keeps the loop from being optimised away, so it burns CPU until the
            // one-second limit stops it.
            volatile unsigned long spins = 0;
            for (;;) spins = spins + 1;
            return std::string();
        },
        spinning.done());
    EXPECT_EQ(spinning.wait(), std::nullopt);
}

}  // namespace
