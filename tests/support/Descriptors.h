#pragma once
// The open descriptors of a process as /proc shows them, for tests that check
// what a program would pass on to the programs it starts.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

struct OpenDescriptor {
    int fd = -1;
    std::string target;  // "socket:[123]", "pipe:[45]", a path
    bool closeOnExec = false;
};

// Every descriptor above standard error that the process holds now.
inline std::vector<OpenDescriptor> openDescriptors(pid_t pid) {
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    std::vector<OpenDescriptor> open;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(proc / "fd", error)) {
        OpenDescriptor descriptor;
        descriptor.fd = std::stoi(entry.path().filename().string());
        if (descriptor.fd <= 2) continue;
        descriptor.target = std::filesystem::read_symlink(entry.path(), error).string();
        std::ifstream info(proc / "fdinfo" / entry.path().filename());
        for (std::string key; info >> key;) {
            if (key != "flags:") continue;
            std::string octal;
            info >> octal;
            descriptor.closeOnExec = (std::stoul(octal, nullptr, 8) & O_CLOEXEC) != 0;
            break;
        }
        if (!descriptor.target.empty()) open.push_back(descriptor);
    }
    return open;
}

// "fd -> target" of each descriptor that a program started by the process
// would inherit; only the sockets when socketsOnly.
inline std::vector<std::string> inheritable(pid_t pid, bool socketsOnly = false) {
    std::vector<std::string> found;
    for (const auto& descriptor : openDescriptors(pid)) {
        if (descriptor.closeOnExec) continue;
        if (socketsOnly && !descriptor.target.starts_with("socket:")) continue;
        found.push_back(std::to_string(descriptor.fd) + " -> " + descriptor.target);
    }
    return found;
}

// What inheritable(pid) finds that this process does not hold in the same
// place too: what the process opened itself rather than inherited from the test
// (and whatever started the test).
inline std::vector<std::string> inheritableOfItsOwn(pid_t pid) {
    const auto ours = inheritable(::getpid());
    std::vector<std::string> own;
    for (auto& found : inheritable(pid)) {
        if (std::find(ours.begin(), ours.end(), found) == ours.end()) own.push_back(std::move(found));
    }
    return own;
}

// "fd -> target" of each socket the process holds.
inline std::vector<std::string> sockets(pid_t pid) {
    std::vector<std::string> found;
    for (const auto& descriptor : openDescriptors(pid)) {
        if (descriptor.target.starts_with("socket:"))
            found.push_back(std::to_string(descriptor.fd) + " -> " + descriptor.target);
    }
    return found;
}

}  // namespace testsupport
