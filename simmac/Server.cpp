/*
 * Serves one simulated machine under a root folder: it lays out the system and application
 * folders, binds the SMC, HID and events Unix sockets, writes the identity file, and on a timer
 * advances the machine by the time that passed. Each accepted connection is routed by its
 * listener's device: events connections go to the event hub, and SMC and HID connections go to a
 * DeviceSession. A session reads fixed-size requests, answers them through the Machine and counts
 * them per client process in ClientCalls. Sessions keep themselves alive through shared_ptr
 * captures in their pending operations, while the server holds only weak references. The started_
 * flag makes handlers that run after stop do nothing.
 */
#include "simmac/Server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "platform/files/AtomicFile.h"
#include "platform/iokit/MachineSockets.h"
#include "platform/iokit/UnixSocket.h"

namespace simmac {

namespace fs = std::filesystem;

namespace {

// Cap on live device sessions, also passed to the event hub. A connection over the cap is dropped
// in handle, and the socket is closed when it is destroyed unused.
constexpr std::size_t maxDeviceClients = 256;

// Escapes the characters that would break the plist's element text. Apostrophes are left as they
// are, which element content allows.
std::string xmlEscaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped.push_back(c);
        }
    }
    return escaped;
}

// Builds a minimal Info.plist holding only the bundle identifier and name, both escaped, so a name
// "A&B" is written as "A&amp;B".
std::string infoPlist(const ApplicationSpec& app) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleIdentifier</key>\n\t<string>" +
           xmlEscaped(app.bundleId) +
           "</string>\n"
           "\t<key>CFBundleName</key>\n\t<string>" +
           xmlEscaped(app.name) +
           "</string>\n"
           "</dict>\n</plist>\n";
}

// A folder that is a real folder (made when missing), never a link to somewhere else.
void realFolder(const fs::path& path, fs::perms perms) {
    // The error code keeps symlink_status from throwing. A path that cannot be inspected reads as
    // missing and falls into the create branch, whose own error is reported.
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    // symlink_status, unlike status, does not follow the link, so a link to a folder is seen as a
    // link here.
    if (fs::is_symlink(status)) throw ServeError(path.string() + " is a symbolic link; refusing to use it");
    if (!fs::exists(status)) {
        fs::create_directories(path, error);
        if (error) throw ServeError("cannot make " + path.string() + ": " + error.message());
    } else if (!fs::is_directory(status)) {
        throw ServeError(path.string() + " is not a folder");
    }
    // Permissions are applied to an existing folder as well as a new one; a failure to set them is
    // ignored.
    fs::permissions(path, perms, error);
}

}  // namespace

// Turns the failure text returned by files::writeAtomically into a ServeError, so callers deal
// with one exception type.
void writeFileAtomically(const fs::path& path, const std::string& content, fs::perms perms) {
    if (auto failure = files::writeAtomically(path, content, perms)) throw ServeError(*failure);
}

// One client of the SMC or the HID socket: fixed-size requests, one reply each.
class Server::DeviceSession : public std::enable_shared_from_this<DeviceSession> {
public:
    // The peer credentials come from handle. pid_ keys the call counts, and a uid of 0 is passed
    // to smcCall as a root caller.
    DeviceSession(Machine& machine, ClientCalls& calls, Device device, asio::local::stream_protocol::socket socket,
                  const ucred& peer)
        : machine_(machine),
          calls_(calls),
          device_(device),
          socket_(std::move(socket)),
          pid_(peer.pid),
          uid_(peer.uid) {}

    void start() { readNext(); }
    void close() {
        asio::error_code ignored;
        socket_.close(ignored);
    }

private:
    std::size_t requestSize() const {
        return device_ == Device::smc ? iokit::wire::smcRecordSize : iokit::wire::hidRequestSize;
    }

    // Reads what the client has sent, up to a buffer's worth of requests.
    void readNext() {
        // Reads only into the free tail of in_, after the held_ bytes of a partial request, so a
        // request split across reads is joined before it is answered.
        socket_.async_read_some(asio::buffer(in_.data() + held_, in_.size() - held_),
                                [self = shared_from_this()](asio::error_code error, std::size_t got) {
                                    if (error) return;  // the client went away; the session ends with it
                                    self->held_ += got;
                                    self->answerWaiting();
                                });
    }

    // Answers every whole request that came, in order, and writes the answers
    // in one piece: a client that sent a batch at once is woken once for it.
    void answerWaiting() {
        const std::size_t size = requestSize();
        reply_.clear();
        std::size_t used = 0;
        bool drop = false;
        // Example: with two and a half requests held, two are answered, used is twice the size,
        // and the half request is moved to the front of in_ to wait for its rest.
        for (; held_ - used >= size; used += size) {
            if (!answer(in_.data() + used)) {
                drop = true;  // an operation that does not exist: this client only is dropped
                break;
            }
        }
        std::memmove(in_.data(), in_.data() + used, held_ - used);
        held_ -= used;
        // Nothing to send means either no whole request has come yet, so more is read, or the
        // first request was unknown, so the client is closed.
        if (reply_.empty()) {
            if (drop)
                close();
            else
                readNext();
            return;
        }
        // reply_ must not change until the write completes; it is cleared only at the next
        // answerWaiting. When dropping, the answers before the unknown request are still sent
        // before the close.
        asio::async_write(socket_, asio::buffer(reply_),
                          [self = shared_from_this(), drop](asio::error_code error, std::size_t) {
                              // On a write error no further read is started, so the session ends
                              // once this handler releases it.
                              if (drop)
                                  self->close();
                              else if (!error)
                                  self->readNext();
                          });
    }

    // Appends the answer to one request; false for a HID operation that does not exist.
    bool answer(const std::uint8_t* request) {
        // Every SMC record gets an answer, even when the call fails, so only HID clients can be
        // dropped.
        if (device_ == Device::smc) {
            calls_.countSmc(pid_);
            iokit::SMCRecord input, output{};
            std::memcpy(input.data(), request, input.size());
            const kern_return_t result = machine_.smcCall(input, output, uid_ == 0);
            const std::size_t at = reply_.size();
            // The zero-filled reply is a 4-byte result code and then the output record. The record
            // is copied only on success, so a failing call answers with zero bytes after its code.
            reply_.resize(at + iokit::wire::smcReplySize, 0);
            iokit::wire::putU32(reply_.data() + at, static_cast<std::uint32_t>(result));
            if (result == kIOReturnSuccess) std::memcpy(reply_.data() + at + 4, output.data(), output.size());
            return true;
        }
        // HID requests are counted only when their operation exists.
        if (!answerHID(request)) return false;
        calls_.countHid(pid_);
        return true;
    }

    bool answerHID(const std::uint8_t* request) {
        // Every HID request is an operation byte followed by a 64-bit service id at byte 1. The id
        // is read even for hidList, which ignores it.
        const std::uint64_t service = iokit::wire::getU64(request + 1);
        const std::size_t at = reply_.size();
        switch (request[0]) {
            case iokit::wire::hidList: {
                const auto services = machine_.hidServices();
                // List reply: a 4-byte count, then 8 bytes per service id; three services give 4 +
                // 24 = 28 bytes.
                reply_.resize(at + 4 + services.size() * 8);
                iokit::wire::putU32(reply_.data() + at, static_cast<std::uint32_t>(services.size()));
                for (std::size_t i = 0; i < services.size(); ++i)
                    iokit::wire::putU64(reply_.data() + at + 4 + i * 8, services[i]);
                return true;
            }
            case iokit::wire::hidProduct: {
                const auto product = machine_.hidProduct(service);
                // Product reply: a presence byte, a 4-byte length and then the name bytes. A
                // missing product sends length 0 and no name, so this reply's length varies.
                reply_.resize(at + 5);
                reply_[at] = product ? 1 : 0;
                iokit::wire::putU32(reply_.data() + at + 1, product ? static_cast<std::uint32_t>(product->size()) : 0);
                if (product) reply_.insert(reply_.end(), product->begin(), product->end());
                return true;
            }
            case iokit::wire::hidTemperature: {
                const auto celsius = machine_.hidTemperature(service);
                reply_.resize(at + 9, 0);
                reply_[at] = celsius ? 1 : 0;
                // The temperature travels as the raw bits of the double. A missing one sends flag
                // 0 and the bits of 0.0.
                iokit::wire::putU64(reply_.data() + at + 1, std::bit_cast<std::uint64_t>(celsius.value_or(0.0)));
                return true;
            }
            // Nothing has been appended for this request, so reply_ holds only the earlier
            // answers.
            default: return false;
        }
    }

    Machine& machine_;
    ClientCalls& calls_;
    Device device_;
    asio::local::stream_protocol::socket socket_;
    pid_t pid_;
    uid_t uid_;
    // Room for this many requests of one read.
    static constexpr std::size_t requestsAtOnce = 64;
    std::array<std::uint8_t, requestsAtOnce * iokit::wire::smcRecordSize> in_{};
    std::size_t held_ = 0;  // bytes of in_ that came and are not answered yet
    std::vector<std::uint8_t> reply_;
};

// Members are built in declaration order, so calls_ exists before hub_ takes a reference to it.
// The hub also gets the client cap and the server's effective user id.
Server::Server(asio::io_context& io, Machine& machine, Options options)
    : io_(io),
      machine_(machine),
      options_(std::move(options)),
      folder_(iokit::wire::socketFolder(options_.root)),
      hub_(io, machine, calls_, EventHub::Options{options_.sleepTimeout, maxDeviceClients}, ::geteuid()),
      tickTimer_(io),
      retryTimer_(io) {}

// Stopping in the destructor removes the sockets and identity file even without an explicit stop;
// stop returns at once if the server never started.
Server::~Server() { stop(); }

void Server::prepareFolders() {
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    std::error_code ignored;
    // Only a missing root is made and opened up; an existing root keeps its permissions. The
    // is_directory check follows links, so a root that links to a folder is accepted.
    if (!fs::exists(options_.root, ignored)) {
        fs::create_directories(options_.root, ignored);
        fs::permissions(options_.root, open, ignored);
    }
    if (!fs::is_directory(options_.root, ignored)) throw ServeError(options_.root.string() + " is not a folder");
    realFolder(options_.root / "var", open);
    realFolder(options_.root / "var" / "run", open);
    realFolder(folder_, open);
    realFolder(options_.root / "Library", open);
    realFolder(options_.root / "Applications", open);
    // A bundle that cannot be written is reported and skipped, so one bad bundle does not stop the
    // machine from being served.
    for (const auto& app : machine_.table().applications) {
        // Names are checked when the table loads: one folder name each, never a path.
        const fs::path bundle = options_.root / "Applications" / (app.name + ".app");
        try {
            realFolder(bundle / "Contents", open);
            writeFileAtomically(
                bundle / "Contents" / "Info.plist", infoPlist(app),
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
        } catch (const ServeError& error) {
            std::cerr << "simmac: skipping the bundle of " << app.name << ": " << error.what() << "\n";
        }
    }
}

void Server::listen(Device device, const fs::path& path) {
    std::error_code error;
    // symlink_status makes a dangling link or a leftover socket file count as present.
    if (fs::exists(fs::symlink_status(path, error))) {
        // A socket left by a machine that died is replaced; a live one is not.
        if (iokit::UnixSocket::connect(path, std::chrono::milliseconds(500))) {
            throw ServeError("another machine is serving at " + path.string());
        }
        fs::remove(path, error);
    }
    auto acceptor = std::make_unique<Acceptor>(io_);
    asio::error_code failure;
    const asio::local::stream_protocol::endpoint endpoint(path.string());
    // Each step runs only if the one before it succeeded, so the first failure is the one
    // reported.
    acceptor->open(endpoint.protocol(), failure);
    if (!failure) acceptor->bind(endpoint, failure);
    if (!failure) acceptor->listen(asio::socket_base::max_listen_connections, failure);
    if (failure) throw ServeError("cannot listen at " + path.string() + ": " + failure.message());
    // Everyone may connect; what a caller may do is decided by its user id.
    fs::permissions(path,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                        fs::perms::others_read | fs::perms::others_write,
                    error);
    // The path is kept so stop can remove the socket file after closing its acceptor.
    listeners_.push_back({device, path, std::move(acceptor)});
}

void Server::start() {
    if (started_) return;
    prepareFolders();
    listen(Device::smc, folder_ / iokit::wire::smcSocket);
    listen(Device::hid, folder_ / iokit::wire::hidSocket);
    listen(Device::events, folder_ / iokit::wire::eventsSocket);
    // started_ is set before the first accept and tick, because their handlers return early while
    // it is false.
    started_ = true;
    for (std::size_t i = 0; i < listeners_.size(); ++i) acceptNext(i);
    if (options_.tick) {
        lastTick_ = std::chrono::steady_clock::now();
        scheduleTick();
    }
    writeMachineFile();
}

void Server::writeMachineFile() {
    const auto& table = machine_.table();
    const Json identity = {{"hw.model", table.model},
                           {"machdep.cpu.brand_string", table.processor},
                           {"kern.osproductversion", table.osVersion}};
    writeFileAtomically(
        iokit::wire::machineFilePath(options_.root), identity.dump(2) + "\n",
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// Listeners are referred to by index and re-armed after each connection. The handler checks
// started_ before touching listeners_, which stop clears.
void Server::acceptNext(std::size_t index) {
    listeners_[index].acceptor->async_accept(
        [this, index](asio::error_code error, asio::local::stream_protocol::socket socket) {
            if (!started_) return;
            // operation_aborted is what closing the acceptor in stop delivers to the pending
            // accept.
            if (error == asio::error::operation_aborted) return;
            if (error) {
                // Out of descriptors or the like: try again shortly rather than spin.
                retryTimer_.expires_after(std::chrono::milliseconds(100));
                retryTimer_.async_wait([this, index](asio::error_code wait) {
                    if (!wait && started_) acceptNext(index);
                });
                return;
            }
            handle(listeners_[index].device, std::move(socket));
            acceptNext(index);
        });
}

void Server::handle(Device device, asio::local::stream_protocol::socket socket) {
    if (device == Device::events) {
        hub_.accept(std::move(socket));
        return;
    }
    // Expired sessions are pruned on each new device connection, before the cap is checked.
    std::erase_if(sessions_, [](const auto& session) { return session.expired(); });
    if (sessions_.size() >= maxDeviceClients) return;
    ucred peer{};
    socklen_t length = sizeof peer;
    // SO_PEERCRED gives the connecting process's pid and uid; without them the connection is
    // dropped.
    if (::getsockopt(socket.native_handle(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return;
    auto session = std::make_shared<DeviceSession>(machine_, calls_, device, std::move(socket), peer);
    sessions_.push_back(session);
    session->start();
}

// Each tick advances the machine by the measured time since the last tick, not by the nominal
// period, so a tick that fires after 1.2 s advances the machine 1.2 s.
void Server::scheduleTick() {
    tickTimer_.expires_after(*options_.tick);
    tickTimer_.async_wait([this](asio::error_code error) {
        if (error || !started_) return;
        const auto now = std::chrono::steady_clock::now();
        machine_.advance(std::chrono::duration<double>(now - lastTick_).count());
        lastTick_ = now;
        scheduleTick();
    });
}

// The identity file goes first, before any socket closes. Live sessions are closed through their
// weak references; closing cancels their pending operations, whose handlers then release them.
void Server::stop() {
    if (!started_) return;
    started_ = false;
    std::error_code ignored;
    fs::remove(iokit::wire::machineFilePath(options_.root), ignored);
    tickTimer_.cancel();
    retryTimer_.cancel();
    for (auto& listener : listeners_) {
        asio::error_code closing;
        listener.acceptor->close(closing);
        fs::remove(listener.path, ignored);
    }
    listeners_.clear();
    for (const auto& weak : sessions_) {
        if (const auto session = weak.lock()) session->close();
    }
    sessions_.clear();
    hub_.closeAll();
}

}  // namespace simmac
