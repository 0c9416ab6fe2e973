#pragma once
// Where a service's socket lives: "<machine root>/var/run/xpc/<service name>.sock".
// The folder "xpc" belongs to root and is writable by nobody else, so only root
// can put a listener there.

#include <filesystem>
#include <string_view>

namespace xpc {

// The socket of a service (a name of letters, digits, ".", "-" and "_"); throws
// std::invalid_argument for another name.
std::filesystem::path servicePath(const std::filesystem::path& machineRoot, std::string_view serviceName);

// Creates the socket's folder when missing and makes sure that it is a real
// folder owned by root and not writable by group or others; throws
// std::system_error otherwise.
void prepareServiceFolder(const std::filesystem::path& socketPath);

}  // namespace xpc
