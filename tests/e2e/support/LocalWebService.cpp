/*
 * Runs an httplib server on a free loopback port in its own thread and answers every GET and POST
 * from per-path queues of scripted answers. handle records each request, picks its answer, may
 * hold it until release, then either sends a whole JSON body or hands the answer to deliver.
 * deliver installs content providers that report bytes sent and the end through count. One mutex
 * and one condition variable are shared by the handlers, the provider callbacks, release and the
 * waitFor methods, and every change notifies all waiters.
 */
#include "tests/e2e/support/LocalWebService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/TimeLimits.h"

namespace morvane {

namespace {

// What the misbehaving answers are made of, one piece at a time.
const std::string& filler() {
    // 64 KiB of spaces, built once and kept for the program's life, so provider callbacks can
    // point into it at any time; filler and endless send it whole or a prefix, and trickle sends
    // one byte of it.
    static const std::string piece(64 * 1024, ' ');
    return piece;
}

}  // namespace

// Aggregate order is status, body, hang, delivery, declared: start becomes the body sent first,
// and declared is the length the head announces.
LocalWebService::Answer LocalWebService::Answer::stallAfter(std::string start, std::size_t declared) {
    return {200, std::move(start), false, Delivery::stall, declared};
}

LocalWebService::Answer LocalWebService::Answer::cutAfter(std::string start, std::size_t declared) {
    return {200, std::move(start), false, Delivery::cut, declared};
}

// The body stays empty; deliver's filler case sends the declared count of bytes from filler().
LocalWebService::Answer LocalWebService::Answer::huge(std::size_t bytes) {
    return {200, {}, false, Delivery::filler, bytes};
}

// Chunked delivery announces no length, so declared is left at 0.
LocalWebService::Answer LocalWebService::Answer::endless() { return {200, {}, false, Delivery::endless, 0}; }

LocalWebService::Answer LocalWebService::Answer::trickle(std::chrono::milliseconds every) {
    Answer answer{200, {}, false, Delivery::trickle, 0};
    answer.every = every;
    return answer;
}

LocalWebService::Answer LocalWebService::Answer::redirect(int status, std::string location) {
    // Only status and an empty body are given; delivery stays whole, so handle sends an empty body
    // with the Location header.
    Answer answer{status, {}};
    answer.headers = {{"Location", std::move(location)}};
    return answer;
}

// The headers are a plain std::multimap, so names compare case-sensitively; a missing name gives
// an empty string.
std::string LocalWebService::Request::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

LocalWebService::LocalWebService() {
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    // Every stalled answer holds a thread, and so does every idle keep-alive
    // connection of a client: enough of them that no request waits for one.
    server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    // The kernel picks the port; a result of 0 or below means binding failed.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("local web service: no port");
    thread_ = std::thread([this] {
        // A client that goes away in the middle of an answer makes the next
        // write fail, not end the test program; the server's threads inherit this.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // Blocking SIGPIPE before listening matters because threads created later inherit this
        // thread's mask.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        server_.listen_after_bind();
    });
    while (!server_.is_running()) std::this_thread::yield();
}

LocalWebService::~LocalWebService() {
    // release() wakes every hang, stall and trickle waiter before stop(), so the pool's threads
    // can finish and join() can return.
    release();
    server_.stop();
    thread_.join();
}

std::string LocalWebService::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string LocalWebService::unused() {
    // A port that was free a moment ago: bound, never listened on, closed.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 in the zeroed address asks the kernel for any free loopback port; getsockname then
    // reports which one it chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("local web service: no free port");
    }
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

void LocalWebService::script(const std::string& path, std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    // Replaces any earlier queue for the path, even one partly used; requests already being
    // answered keep their own copy.
    scripts_[path] = std::deque<Answer>(answers.begin(), answers.end());
}

void LocalWebService::release() {
    std::lock_guard lock(mutex_);
    // The flag is never cleared, so every later hanging, stalling or trickling answer passes
    // straight through.
    released_ = true;
    changed_.notify_all();
}

void LocalWebService::release(const std::string& path) {
    std::lock_guard lock(mutex_);
    releasedPaths_.insert(path);
    changed_.notify_all();
}

std::vector<LocalWebService::Request> LocalWebService::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

bool LocalWebService::waitFor(std::size_t count, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    // The predicate is checked on each notify; handle notifies as each request is recorded.
    return changed_.wait_for(lock, testsupport::stretched(deadline), [&] { return received_.size() >= count; });
}

bool LocalWebService::waitForEnd(std::size_t index, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    // ended is set by handle for whole answers and by count for the others.
    return changed_.wait_for(lock, testsupport::stretched(deadline),
                             [&] { return received_.size() > index && received_[index].ended; });
}

// Called from provider callbacks on server threads; ended only goes from false to true.
void LocalWebService::count(std::size_t index, std::size_t bytes, bool ended) {
    std::lock_guard lock(mutex_);
    received_[index].sent += bytes;
    received_[index].ended = received_[index].ended || ended;
    changed_.notify_all();
}

void LocalWebService::handle(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    Request copy{request.method, request.path, request.body, {}, request.target};
    for (const auto& [name, value] : request.headers) copy.headers.emplace(name, value);
    received_.push_back(std::move(copy));
    // received_ only grows, so this index stays valid for the provider callbacks that use it
    // later.
    const auto index = received_.size() - 1;
    changed_.notify_all();

    Answer answer;
    // With answers [A, B], the first request gets A and pops it, and every later one gets B, which
    // is never popped. An unscripted path or an empty queue keeps the default 200 "{}".
    if (auto found = scripts_.find(request.path); found != scripts_.end() && !found->second.empty()) {
        answer = found->second.front();
        if (found->second.size() > 1) found->second.pop_front();
    }
    // wait releases the mutex while blocked; otherwise the lock is held to the end of handle, so
    // recording and choosing answers never interleave.
    if (answer.hang) changed_.wait(lock, [&] { return released(request.path); });
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    if (answer.delivery != Answer::Delivery::whole) {
        deliver(answer, index, response);
        return;
    }
    response.set_content(answer.body, "application/json");
    // A whole answer counts as sent in full and ended as soon as it is set.
    received_[index].sent = answer.body.size();
    received_[index].ended = true;
}

void LocalWebService::deliver(const Answer& answer, std::size_t index, httplib::Response& response) {
    // httplib passes a success flag to this releaser; it is ignored, because a finished answer and
    // a client that left both end the request.
    const auto ended = [this, index](bool) { count(index, 0, true); };
    // Writes a piece; false once the client is gone.
    const auto send = [this, index](httplib::DataSink& sink, const char* data, std::size_t size) {
        if (!sink.write(data, size)) return false;
        count(index, size, false);
        return true;
    };
    const std::string type = "application/octet-stream";
    switch (answer.delivery) {
        case Answer::Delivery::filler:
            // The head carries Content-Length declared; each call sends at most 64 KiB. For
            // example, huge(100000) sends 65536 bytes, then the remaining 34464.
            response.set_content_provider(
                answer.declared, type,
                [send](std::size_t, std::size_t length, httplib::DataSink& sink) {
                    return send(sink, filler().data(), std::min(length, filler().size()));
                },
                ended);
            break;
        case Answer::Delivery::endless:
            // Each call sends 64 KiB and returns true while writes succeed, so the stream only
            // stops when a write fails.
            response.set_chunked_content_provider(
                type,
                [send](std::size_t, httplib::DataSink& sink) { return send(sink, filler().data(), filler().size()); },
                ended);
            break;
        case Answer::Delivery::trickle: {
            // The path is copied by value, because received_ may reallocate while the callback is
            // still in use.
            const auto path = received_[index].path;
            response.set_chunked_content_provider(
                type,
                [this, send, every = answer.every, path](std::size_t, httplib::DataSink& sink) {
                    {
                        std::unique_lock lock(mutex_);
                        // The end of the service ends the trickle too.
                        if (changed_.wait_for(lock, every, [&] { return released(path); })) return false;
                    }
                    return send(sink, filler().data(), 1);
                },
                ended);
            break;
        }
        case Answer::Delivery::stall:
        case Answer::Delivery::cut: {
            const bool stall = answer.delivery == Answer::Delivery::stall;
            const auto path = received_[index].path;
            response.set_content_provider(
                answer.declared, type,
                [this, send, body = answer.body, stall, path](std::size_t offset, std::size_t,
                                                              httplib::DataSink& sink) {
                    // The first call, at offset 0, sends the whole start. With a 10-byte start and
                    // declared 100, the next call comes at offset 10 and stalls or cuts, so the
                    // other 90 bytes never go out.
                    if (offset < body.size()) return send(sink, body.data() + offset, body.size() - offset);
                    if (stall) {
                        std::unique_lock lock(mutex_);
                        // Blocks this server thread until release() or release(path), which the
                        // destructor also calls.
                        changed_.wait(lock, [&] { return released(path); });
                    }
                    // Returning false closes the connection in the middle of the body.
                    return false;
                },
                ended);
            break;
        }
        // Whole answers are sent by handle and never reach deliver.
        case Answer::Delivery::whole: break;
    }
}

}  // namespace morvane
