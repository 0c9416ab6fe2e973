#pragma once
// `simmac serve`: one machine served on its sockets under a root folder (see
// platform/iokit/MachineSockets.h and platform/events/EventStream.h), the
// machine's identity file, its system folders and installed application
// bundles, and its clock.

#include <sys/types.h>

#include <asio.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "simmac/ClientCalls.h"
#include "simmac/EventHub.h"
#include "simmac/Machine.h"

namespace simmac {

// The machine cannot be served (folder, socket or file trouble).
struct ServeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Server {
public:
    struct Options {
        std::filesystem::path root;
        // Advance the machine by the time that passed, this often; none: only `ctl step` moves it.
        std::optional<std::chrono::milliseconds> tick = std::chrono::milliseconds(1000);
        std::chrono::milliseconds sleepTimeout{30000};
    };

    Server(asio::io_context& io, Machine& machine, Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Lays out the folders, binds the sockets and writes the identity file last,
    // so that a machine.json means every socket answers. Throws ServeError.
    void start();
    // Closes every socket and connection and removes the sockets and machine.json.
    void stop();

private:
    class DeviceSession;
    using Acceptor = asio::local::stream_protocol::acceptor;
    enum class Device { smc, hid, events };

    void prepareFolders();
    void listen(Device device, const std::filesystem::path& path);
    void acceptNext(std::size_t index);
    void handle(Device device, asio::local::stream_protocol::socket socket);
    void writeMachineFile();
    void scheduleTick();

    asio::io_context& io_;
    Machine& machine_;
    Options options_;
    std::filesystem::path folder_;
    ClientCalls calls_;
    EventHub hub_;
    struct Listener {
        Device device;
        std::filesystem::path path;
        std::unique_ptr<Acceptor> acceptor;
    };
    std::vector<Listener> listeners_;
    std::vector<std::weak_ptr<DeviceSession>> sessions_;
    asio::steady_timer tickTimer_;
    asio::steady_timer retryTimer_;
    std::chrono::steady_clock::time_point lastTick_;
    bool started_ = false;
};

// Writes path atomically (a temporary file beside it, then a rename).
void writeFileAtomically(const std::filesystem::path& path, const std::string& content, std::filesystem::perms perms);

}  // namespace simmac
