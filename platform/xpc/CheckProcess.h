#pragma once
// A piece of work run in a child process forked for it, without the caller
// ever waiting for it: the child's answer arrives on an executor, and a child
// that does not answer in time is killed and counts as no answer.
//
// The child keeps nothing of the caller but what the work needs: every
// descriptor is closed except the answer's pipe and the ones named (standard
// input, output and error go to /dev/null); it reads files with the file-system
// identity it is given; it runs under limits of CPU time, memory, open files
// and file size, and it dies with its parent. Only the calling thread goes on
// in the child: call it from a process with one thread.
//
//   runInChild(strand, {.deadline = 10s, .fileUser = uid, .fileGroup = gid}, {pidfd},
//              [] { return check() ? "1" : "0"; },
//              [](std::optional<std::string> answer) { ... });

#include <sys/types.h>

#include <asio/any_io_executor.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace xpc {

struct ChildLimits {
    // Past this the child is killed and the answer is none.
    std::chrono::steady_clock::duration deadline = std::chrono::seconds(10);
    // CPU time the child may use.
    std::chrono::seconds cpu = std::chrono::seconds(5);
    // Address space the child may add to what it inherited.
    std::size_t memory = std::size_t{512} << 20;
    // The largest answer taken; a larger one is none.
    std::size_t answer = std::size_t{8} << 20;
    // The identity the child opens files with; none keeps the caller's.
    std::optional<uid_t> fileUser;
    std::optional<gid_t> fileGroup;
};

// Starts the work in a child and returns at once. done runs once on the
// executor: with the work's text, or none when the child could not start, did
// not end normally, broke a limit or passed the deadline.
void runInChild(const asio::any_io_executor& executor, const ChildLimits& limits, std::vector<int> keep,
                std::function<std::string()> work, std::function<void(std::optional<std::string>)> done);

}  // namespace xpc
