/*
 * Provides IOKit-style calls for one SMC service and a few HID queries, served either by a
 * simulated machine over Unix sockets or by an in-process machine installed with useInProcess.
 * While an in-process SMC or HID is installed, new services and HID calls go to it; otherwise they
 * use sockets. Registry hands out numeric handles for Object records. A matched service keeps the
 * socket it connected with, and IOServiceOpen moves that socket to the new connection. callRecords
 * sends SMC records in batches of at most batchLimit and reads fixed-size replies. HIDClient
 * shares one lazily made socket, under its own mutex, for listing services and asking products and
 * temperatures.
 */
#include "platform/iokit/IOKit.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "platform/iokit/MachineSockets.h"
#include "platform/iokit/UnixSocket.h"

namespace {

using namespace std::chrono_literals;

// A stuck machine fails a call after this long instead of hanging the caller.
constexpr auto ioTimeout = 10s;
// The only selector that IOConnectCallStructMethod and callStructMethods accept; any other gives
// kIOReturnBadArgument.
constexpr std::uint32_t smcStructMethod = 2;
// The only user-client type IOServiceOpen accepts.
constexpr std::uint32_t smcUserClientType = 0;
// Requests of one batch go out in writes of at most this many, far below what
// the socket buffers hold, so that neither end ever waits for the other to read.
constexpr std::size_t batchLimit = 64;

// Rebuilt on every call from the machine root, so each connect uses the current root.
std::filesystem::path socketPath(std::string_view name) {
    return iokit::wire::socketFolder(iokit::wire::machineRoot()) / name;
}

// One handle given out: a matched service or an open user client. Calls on one
// connection are serialised by its callers; its own mutex only keeps a close
// on another thread from pulling the socket away mid-call.
struct Object {
    // find and remove match on kind as well as handle, so a connection handle given to
    // IOObjectRelease, or a service handle given to IOServiceClose, gets kIOReturnBadArgument.
    enum class Kind { service, connection };
    Kind kind = Kind::service;
    // Fixed when the object is made: an in-process object never has a socket, and its calls go to
    // whatever SMC is installed at call time.
    bool inProcess = false;
    std::mutex mutex;
    iokit::UnixSocket socket;
};

struct InProcess {
    iokit::InProcessSMC* smc = nullptr;
    iokit::InProcessHID* hid = nullptr;
    // Passed to every in-process SMC call.
    bool callerIsRoot = true;
};

// The handles of this process and the installed in-process machine.
class Registry {
public:
    static Registry& shared() {
        static Registry registry;
        return registry;
    }

    // Handles start at next_ and count up by one per object, services and connections alike.
    io_object_t add(std::shared_ptr<Object> object) {
        std::lock_guard lock(mutex_);
        // Handles are never 0 and never reused while the process runs.
        const io_object_t handle = next_++;
        objects_.emplace(handle, std::move(object));
        return handle;
    }

    std::shared_ptr<Object> find(io_object_t handle, Object::Kind kind) {
        std::lock_guard lock(mutex_);
        const auto found = objects_.find(handle);
        if (found == objects_.end() || found->second->kind != kind) return nullptr;
        return found->second;
    }

    // Hands back the shared_ptr, so a call on another thread that already got the object from find
    // keeps it alive until that call ends.
    std::shared_ptr<Object> remove(io_object_t handle, Object::Kind kind) {
        std::lock_guard lock(mutex_);
        const auto found = objects_.find(handle);
        if (found == objects_.end() || found->second->kind != kind) return nullptr;
        auto object = std::move(found->second);
        objects_.erase(found);
        return object;
    }

    // Returns a copy, so callers use one snapshot of the installed machine without holding the
    // registry lock.
    InProcess inProcess() {
        std::lock_guard lock(mutex_);
        return inProcess_;
    }

    void setInProcess(InProcess machine) {
        std::lock_guard lock(mutex_);
        inProcess_ = machine;
    }

private:
    std::mutex mutex_;
    std::unordered_map<io_object_t, std::shared_ptr<Object>> objects_;
    io_object_t next_ = 0x1003;
    InProcess inProcess_;
};

// The process's one connection to the machine's HID services, made on first
// use and again after it broke.
class HIDClient {
public:
    static HIDClient& shared() {
        static HIDClient client;
        return client;
    }

    // Reply: a 4-byte count, then one 8-byte service per entry; for a count of 3 that is 24 bytes,
    // with services at offsets 0, 8 and 16.
    std::optional<std::vector<iokit::HIDService>> services() {
        std::lock_guard lock(mutex_);
        std::uint8_t header[4];
        if (!request(iokit::wire::hidList, 0) || !socket_.receiveAll(header, sizeof header)) return std::nullopt;
        const std::uint32_t count = iokit::wire::getU32(header);
        // A count above the bound is taken as a garbled reply, and the connection is dropped
        // rather than allocating for it.
        if (count > iokit::wire::hidMaxServices) return broken();
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * 8);
        if (!socket_.receiveAll(bytes.data(), bytes.size())) return std::nullopt;
        std::vector<iokit::HIDService> services(count);
        for (std::uint32_t i = 0; i < count; ++i) services[i] = iokit::wire::getU64(&bytes[i * 8u]);
        return services;
    }

    // The products of several services: the requests go out together, the
    // answers are read in their order.
    std::vector<std::optional<std::string>> products(const std::vector<iokit::HIDService>& services) {
        std::lock_guard lock(mutex_);
        std::vector<std::optional<std::string>> texts(services.size());
        // Works in slices of batchLimit: 150 services go out as 64, 64 and 22, with first at 0, 64
        // and 128.
        for (std::size_t first = 0; first < services.size(); first += batchLimit) {
            const std::size_t count = std::min(batchLimit, services.size() - first);
            // On a failed send or read, the services not yet answered stay none.
            if (!request(iokit::wire::hidProduct, &services[first], count)) return texts;
            for (std::size_t i = first; i < first + count; ++i) {
                // Each answer is a status byte (1 when there is a product) and a 4-byte length,
                // then that many text bytes.
                std::uint8_t header[5];
                if (!socket_.receiveAll(header, sizeof header)) return texts;
                const std::uint32_t length = iokit::wire::getU32(header + 1);
                // A status above 1, an overlong length, or a length with status 0 cannot be read
                // past safely, so the connection is dropped.
                if (header[0] > 1 || length > iokit::wire::hidMaxProductBytes || (header[0] == 0 && length != 0)) {
                    broken();
                    return texts;
                }
                std::string text(length, '\0');
                if (length > 0 && !socket_.receiveAll(text.data(), length)) return texts;
                if (header[0] == 1) texts[i] = std::move(text);
            }
        }
        return texts;
    }

    // The temperatures of several services, asked for together.
    std::vector<std::optional<double>> temperatures(const std::vector<iokit::HIDService>& services) {
        // A status byte followed by the 8 bytes of a double.
        constexpr std::size_t replySize = 9;
        std::lock_guard lock(mutex_);
        std::vector<std::optional<double>> values(services.size());
        std::uint8_t replies[batchLimit * replySize];
        for (std::size_t first = 0; first < services.size(); first += batchLimit) {
            const std::size_t count = std::min(batchLimit, services.size() - first);
            if (!request(iokit::wire::hidTemperature, &services[first], count)) return values;
            // Only whole replies count: if 20 bytes arrive for three requests, answered is 2 and
            // the third stays none.
            const std::size_t answered = socket_.receive(replies, count * replySize) / replySize;
            for (std::size_t i = 0; i < answered; ++i) {
                const std::uint8_t* reply = replies + i * replySize;
                if (reply[0] > 1) {
                    broken();
                    return values;
                }
                // The 64-bit value carries the double's bit pattern, which bit_cast restores
                // unchanged.
                if (reply[0] == 1) values[first + i] = std::bit_cast<double>(iokit::wire::getU64(reply + 1));
            }
            // A short answer ends the call; later batches are not sent.
            if (answered < count) return values;
        }
        return values;
    }

private:
    // Used by services() with service 0 for the list request.
    bool request(std::uint8_t operation, iokit::HIDService service) { return request(operation, &service, 1); }

    // One request per service, sent in one write.
    bool request(std::uint8_t operation, const iokit::HIDService* services, std::size_t count) {
        // Connects on first use, and again after broken() closed the socket.
        if (!socket_.isOpen()) {
            auto connected = iokit::UnixSocket::connect(socketPath(iokit::wire::hidSocket), ioTimeout);
            if (!connected) return false;
            socket_ = std::move(*connected);
        }
        // Sized for one batch; callers pass at most batchLimit services. Each request is the
        // operation byte followed by the 8-byte service at offset 1.
        std::uint8_t bytes[batchLimit * iokit::wire::hidRequestSize];
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* request = bytes + i * iokit::wire::hidRequestSize;
            request[0] = operation;
            iokit::wire::putU64(request + 1, services[i]);
        }
        return socket_.sendAll(bytes, count * iokit::wire::hidRequestSize);
    }

    // The reply made no sense: drop the connection so that the next call starts afresh.
    std::nullopt_t broken() {
        socket_.close();
        return std::nullopt;
    }

    std::mutex mutex_;
    iokit::UnixSocket socket_;
};

}  // namespace

io_service_t IOServiceGetMatchingService(mach_port_t, const char* className) {
    // Only "AppleSMC" matches; any other name, or null, gives no service (0).
    if (className == nullptr || std::string_view(className) != "AppleSMC") return 0;
    auto object = std::make_shared<Object>();
    object->kind = Object::Kind::service;
    const InProcess machine = Registry::shared().inProcess();
    if (machine.smc != nullptr || machine.hid != nullptr) {
        // An in-process machine with HID but no SMC has no SMC service, and sockets are not tried.
        if (machine.smc == nullptr) return 0;
        object->inProcess = true;
    } else {
        // The service exists when the machine accepts a connection; that
        // connection becomes the user client when the service is opened.
        auto socket = iokit::UnixSocket::connect(socketPath(iokit::wire::smcSocket), ioTimeout);
        if (!socket) return 0;
        object->socket = std::move(*socket);
    }
    return Registry::shared().add(std::move(object));
}

// A null connect pointer, an unknown or non-service handle, or another type gives
// kIOReturnBadArgument.
kern_return_t IOServiceOpen(io_service_t service, mach_port_t, std::uint32_t type, io_connect_t* connect) {
    if (connect == nullptr) return kIOReturnBadArgument;
    const auto found = Registry::shared().find(service, Object::Kind::service);
    if (!found || type != smcUserClientType) return kIOReturnBadArgument;
    auto connection = std::make_shared<Object>();
    connection->kind = Object::Kind::connection;
    connection->inProcess = found->inProcess;
    if (!found->inProcess) {
        // Two opens of one service take the socket in turn: the first gets the socket made when
        // the service was matched, and later ones connect afresh, giving kIOReturnNoDevice if no
        // machine answers.
        std::lock_guard lock(found->mutex);
        if (found->socket.isOpen()) {
            connection->socket = std::move(found->socket);
        } else {
            auto socket = iokit::UnixSocket::connect(socketPath(iokit::wire::smcSocket), ioTimeout);
            if (!socket) return kIOReturnNoDevice;
            connection->socket = std::move(*socket);
        }
    }
    *connect = Registry::shared().add(std::move(connection));
    return kIOReturnSuccess;
}

// Releases only services; a connection is released by IOServiceClose. The object is freed once no
// call holds it.
kern_return_t IOObjectRelease(io_object_t object) {
    return Registry::shared().remove(object, Object::Kind::service) ? kIOReturnSuccess : kIOReturnBadArgument;
}

kern_return_t IOServiceClose(io_connect_t connect) {
    return Registry::shared().remove(connect, Object::Kind::connection) ? kIOReturnSuccess : kIOReturnBadArgument;
}

// The port arguments of these calls are unnamed and never read.
mach_port_t mach_task_self() { return 0x203; }

namespace {

// count SMC records of an open connection, in order, through the installed
// in-process machine or the machine's socket (see iokit::callStructMethods).
void callRecords(Object& connection, std::size_t count, const std::uint8_t* inputs, std::uint8_t* outputs,
                 kern_return_t* results) {
    constexpr std::size_t recordSize = iokit::wire::smcRecordSize;
    if (connection.inProcess) {
        // Read once for the whole call; if the SMC was uninstalled after the connection was
        // opened, every record gets kIOReturnNotOpen.
        const InProcess machine = Registry::shared().inProcess();
        for (std::size_t i = 0; i < count; ++i) {
            if (machine.smc == nullptr) {
                results[i] = kIOReturnNotOpen;
                continue;
            }
            iokit::SMCRecord in, out{};
            std::memcpy(in.data(), inputs + i * recordSize, recordSize);
            results[i] = machine.smc->call(in, out, machine.callerIsRoot);
            // Outputs are written only for records that succeed; the rest keep their previous
            // bytes.
            if (results[i] == kIOReturnSuccess) std::memcpy(outputs + i * recordSize, out.data(), recordSize);
        }
        return;
    }

    // Held for the whole exchange, so a close on another thread cannot take the socket away
    // mid-batch.
    std::lock_guard lock(connection.mutex);
    // Each reply is a 4-byte result followed by the record at offset 4.
    std::uint8_t replies[batchLimit * iokit::wire::smcReplySize];
    std::size_t done = 0;
    // The machine's SMC service may have ended the connection (it stopped or
    // started again): the user client is opened afresh, once per call, where
    // the connection ended before a batch went out. A batch that went out and
    // got no answer is not sent again: it fails, and the next call reopens.
    bool reopened = false;
    const auto reopen = [&] {
        if (reopened) return false;
        reopened = true;
        auto socket = iokit::UnixSocket::connect(socketPath(iokit::wire::smcSocket), ioTimeout);
        if (!socket) return false;
        connection.socket = std::move(*socket);
        return true;
    };
    // With 100 records, the batches are 64 and then 36.
    while (done < count) {
        if (!connection.socket.isOpen() && !reopen()) break;
        const std::size_t batch = std::min(batchLimit, count - done);
        if (!connection.socket.sendAll(inputs + done * recordSize, batch * recordSize)) {
            // Refused at once: the other end was gone before the batch left.
            if (reopen()) continue;
            break;
        }
        // Whole replies only; a reply cut short is not counted.
        const std::size_t answered =
            connection.socket.receive(replies, batch * iokit::wire::smcReplySize) / iokit::wire::smcReplySize;
        for (std::size_t i = 0; i < answered; ++i, ++done) {
            const std::uint8_t* reply = replies + i * iokit::wire::smcReplySize;
            results[done] = static_cast<kern_return_t>(iokit::wire::getU32(reply));
            if (results[done] == kIOReturnSuccess) std::memcpy(outputs + done * recordSize, reply + 4, recordSize);
        }
        // A short answer leaves the stream at an unknown point, so the socket is closed and the
        // next call reconnects.
        if (answered < batch) {
            connection.socket.close();
            break;
        }
    }
    // Every record that got no reply, including those after a failed send or reconnect, gets
    // kIOReturnNoDevice.
    for (; done < count; ++done) results[done] = kIOReturnNoDevice;
}

}  // namespace

kern_return_t IOConnectCallStructMethod(io_connect_t connect, std::uint32_t selector, const void* input,
                                        std::size_t inputSize, void* output, std::size_t* outputSize) {
    const auto connection = Registry::shared().find(connect, Object::Kind::connection);
    if (!connection) return kIOReturnNotOpen;
    // An unknown handle gives kIOReturnNotOpen before the arguments are checked.
    if (selector != smcStructMethod || input == nullptr || inputSize != iokit::wire::smcRecordSize ||
        output == nullptr || outputSize == nullptr || *outputSize != iokit::wire::smcRecordSize) {
        return kIOReturnBadArgument;
    }
    kern_return_t result = kIOReturnSuccess;
    callRecords(*connection, 1, static_cast<const std::uint8_t*>(input), static_cast<std::uint8_t*>(output), &result);
    return result;
}

namespace iokit {

// Does nothing when count is 0 or results is null. Otherwise each record gets its own result, and
// a bad handle or argument fills every result with the same code.
void callStructMethods(io_connect_t connect, std::uint32_t selector, std::size_t count, const void* inputs,
                       std::size_t inputSize, void* outputs, kern_return_t* results) {
    if (count == 0 || results == nullptr) return;
    const auto connection = Registry::shared().find(connect, Object::Kind::connection);
    kern_return_t failure = kIOReturnSuccess;
    if (!connection) {
        failure = kIOReturnNotOpen;
    } else if (selector != smcStructMethod || inputs == nullptr || inputSize != wire::smcRecordSize ||
               outputs == nullptr) {
        failure = kIOReturnBadArgument;
    }
    if (failure != kIOReturnSuccess) {
        std::fill(results, results + count, failure);
        return;
    }
    callRecords(*connection, count, static_cast<const std::uint8_t*>(inputs), static_cast<std::uint8_t*>(outputs),
                results);
}

// Installing null for both returns new services and HID calls to the sockets. Connections opened
// in-process then fail with kIOReturnNotOpen.
void useInProcess(InProcessSMC* smc, InProcessHID* hid, bool callerIsRoot) {
    Registry::shared().setInProcess({smc, hid, callerIsRoot});
}

std::optional<std::vector<HIDService>> hidServices() {
    const InProcess machine = Registry::shared().inProcess();
    if (machine.smc != nullptr || machine.hid != nullptr) {
        // An in-process machine without HID has no services, and the socket is not tried.
        if (machine.hid == nullptr) return std::nullopt;
        return machine.hid->services();
    }
    return HIDClient::shared().services();
}

std::vector<std::optional<std::string>> hidProducts(const std::vector<HIDService>& services) {
    const InProcess machine = Registry::shared().inProcess();
    if (machine.smc != nullptr || machine.hid != nullptr) {
        std::vector<std::optional<std::string>> texts(services.size());
        // Without an in-process HID, every product is none.
        if (machine.hid == nullptr) return texts;
        for (std::size_t i = 0; i < services.size(); ++i) texts[i] = machine.hid->product(services[i]);
        return texts;
    }
    return HIDClient::shared().products(services);
}

std::vector<std::optional<double>> hidTemperatures(const std::vector<HIDService>& services) {
    const InProcess machine = Registry::shared().inProcess();
    if (machine.smc != nullptr || machine.hid != nullptr) {
        std::vector<std::optional<double>> values(services.size());
        if (machine.hid == nullptr) return values;
        for (std::size_t i = 0; i < services.size(); ++i) values[i] = machine.hid->temperature(services[i]);
        return values;
    }
    return HIDClient::shared().temperatures(services);
}

// front() is valid: the vector always holds one entry per service passed, here one.
std::optional<std::string> hidProduct(HIDService service) { return std::move(hidProducts({service}).front()); }

std::optional<double> hidTemperature(HIDService service) { return hidTemperatures({service}).front(); }

}  // namespace iokit
