#pragma once
// Runs a piece of work in a child process forked for it and hands back the
// text the work returned. Whatever the work loads, touches or allocates (a
// library's code and tables, a large buffer) is the child's and goes when it
// ends, so that a long-lived process does not keep it for a call it makes once
// in a while; a crash in the work ends only the child.
//
// Only the calling thread goes on in the child: call it from a process with one
// thread, or where no other thread can hold a lock the work needs.
//
//   const auto answer = posix::callInChild([] { return expensiveCheck() ? "1" : "0"; });

#include <functional>
#include <optional>
#include <string>

namespace posix {

// The work's text; none when no child could be started, or when the child did
// not end normally (a signal, or an exit before the work returned).
std::optional<std::string> callInChild(const std::function<std::string()>& work);

// For a child that hands its work's text back through a pipe: written after
// the text, so that a child that ended before its work returned is told apart.
inline constexpr char childFinished = '.';

// In the child: writes the whole text, or ends the child at once (status 1)
// when the pipe will not take it.
void writeAllOrExit(int fd, const std::string& text);

}  // namespace posix
