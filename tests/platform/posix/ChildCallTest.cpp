#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/posix/ChildCall.h"

namespace {

TEST(ChildCall, HandsBackTheWholeAnswerAndKeepsTheChildsChangesThere) {
    int changed = 0;
    // Far more than a pipe holds at once: the parent must read while the child writes.
    const std::string large(1 << 20, 'x');
    const auto answer = posix::callInChild([&] {
        changed = 1;
        return large + "end";
    });
    EXPECT_EQ(answer, large + "end");
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(posix::callInChild([] { return std::string(); }), "");
}

TEST(ChildCall, WorkThatDoesNotReturnGivesNone) {
    struct Case {
        const char* name;
        std::string (*work)();
    };
    const Case cases[] = {
        // Killed by a signal (one that leaves no core file behind).
        {"signal",
         []() -> std::string {
             std::raise(SIGKILL);
             return "not reached";
         }},
        // The exception must end the child, not unwind into this test inside it.
        {"exception", []() -> std::string { throw std::runtime_error("in the child"); }},
        {"exit", []() -> std::string { std::exit(0); }},
    };
    for (const Case& c : cases) EXPECT_EQ(posix::callInChild(c.work), std::nullopt) << c.name;
}

TEST(ChildCall, WorksWhenChildrenAreReapedAtOnce) {
    // As in a process started with SIGCHLD ignored: there is no status to wait for.
    const auto previous = std::signal(SIGCHLD, SIG_IGN);
    const auto answer = posix::callInChild([] { return std::string("done"); });
    const auto killed = posix::callInChild([]() -> std::string {
        std::raise(SIGKILL);
        return "not reached";
    });
    std::signal(SIGCHLD, previous);
    EXPECT_EQ(answer, "done");
    EXPECT_EQ(killed, std::nullopt);
}

}  // namespace
