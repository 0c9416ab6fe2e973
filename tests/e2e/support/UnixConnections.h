#pragma once
// Which process holds which end of a unix stream connection, as the kernel
// reports it (sock_diag) and /proc shows it: for tests that check that a
// connection is held by the process it was made for and by no other.

#include <sys/types.h>

#include <filesystem>
#include <set>

namespace e2e {

// The inodes of the clients' ends of the connections that the listener bound
// to the path has accepted (what a client's /proc/<pid>/fd shows as
// "socket:[inode]").
std::set<unsigned long> clientEnds(const std::filesystem::path& listener);

// The inodes of the sockets the process holds now.
std::set<unsigned long> socketInodes(pid_t pid);

// The process and every process started below it that runs now.
std::set<pid_t> processTree(pid_t root);

}  // namespace e2e
