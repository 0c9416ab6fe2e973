/*
 * Runs an HTTP server on a free loopback port for tests, answering every GET and POST on any path
 * through one handler. The handler records each request, then picks its answer from a per-path
 * queue set by script(). An answer marked hang holds its worker thread until release() is called,
 * for all paths or for one. All shared state sits behind one mutex, and changes are signalled on
 * one condition variable. That lets waitFor() sleep until enough requests have arrived and lets
 * hanging handlers wake when released.
 */
#include "LocalWebService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace morvane {

// Lookup is by exact name, because the copy uses a plain std::multimap with case-sensitive keys;
// an absent header gives an empty string.
std::string LocalWebService::Request::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

LocalWebService::LocalWebService() {
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    // The pattern ".*" matches every path, so no request falls through to the server's own 404.
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    // Binding before the listening thread starts makes port_ known when the constructor returns,
    // so base() is valid at once.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("local web service: no port");
    // The busy wait below keeps the constructor from returning before the server accepts requests.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
}

LocalWebService::~LocalWebService() {
    // Releasing first wakes any handler held by a hang; otherwise that worker would never finish
    // and stopping the server could wait on it.
    release();
    server_.stop();
    thread_.join();
}

std::string LocalWebService::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string LocalWebService::unused() {
    // A port that was free a moment ago: bound, never listened on, closed.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero from value-initialisation, so bind lets the system pick a free port, and
    // getsockname reads back which one.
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
    // Replaces any earlier script for the path; an empty list leaves an empty queue, which answers
    // with the default 200 "{}".
    scripts_[path] = std::deque<Answer>(answers.begin(), answers.end());
}

void LocalWebService::release() {
    std::lock_guard lock(mutex_);
    // Never reset, so every later hanging request finishes at once too.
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
    return changed_.wait_for(lock, deadline, [&] { return received_.size() >= count; });
}

void LocalWebService::handle(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    // Fields in the order of Request: method, path, body, headers (filled below), target.
    Request copy{request.method, request.path, request.body, {}, request.target};
    for (const auto& [name, value] : request.headers) copy.headers.emplace(name, value);
    // Recorded before the answer is chosen or held, so waitFor() counts hanging requests too.
    received_.push_back(std::move(copy));
    changed_.notify_all();

    Answer answer;
    if (auto found = scripts_.find(request.path); found != scripts_.end() && !found->second.empty()) {
        answer = found->second.front();
        // The last answer is never popped, so it repeats: with {A, B} the requests get A, B, B,
        // and so on.
        if (found->second.size() > 1) found->second.pop_front();
    }
    // wait() gives up the mutex while asleep, so other requests and release() can run while this
    // one hangs.
    if (answer.hang) changed_.wait(lock, [&] { return released_ || releasedPaths_.count(request.path) > 0; });
    response.status = answer.status;
    response.set_content(answer.body, "application/json");
}

}  // namespace morvane
