/*
 * Checks the owning descriptor wrapper. A move hands the descriptor on and leaves the source
 * empty. The last owner closes it when destroyed. reset closes the held descriptor before taking
 * another, and release gives it back unclosed. isOpen asks fcntl, which fails on a closed
 * descriptor.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "platform/posix/FileDescriptor.h"

namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptor, MovesOwnershipAndClosesExactlyOnce) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int readEnd = ends[0];
    {
        posix::FileDescriptor first(readEnd);
        posix::FileDescriptor second = std::move(first);
        EXPECT_FALSE(first);
        EXPECT_EQ(second.get(), readEnd);
        posix::FileDescriptor third;
        third = std::move(second);
        EXPECT_TRUE(isOpen(readEnd));
    }
    // Only third still owned the read end when the scope closed, so it was closed once, there.
    EXPECT_FALSE(isOpen(readEnd));

    // Taking over another descriptor closes the one held; release gives it up.
    posix::FileDescriptor holder(ends[1]);
    int again[2];
    ASSERT_EQ(::pipe(again), 0);
    holder.reset(again[0]);
    EXPECT_FALSE(isOpen(ends[1]));
    const int released = holder.release();
    EXPECT_FALSE(holder);
    EXPECT_TRUE(isOpen(released));
    ::close(released);
    ::close(again[1]);
}

}  // namespace
