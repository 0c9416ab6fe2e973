/*
 * Exchanges newline-delimited JSON messages over a Unix socket, by default the machine's events
 * socket. connect makes a non-blocking stream; send writes one line within answerTimeout;
 * readAvailable reads what is ready, splits out complete lines and hands each object to the
 * handler, reporting bad lines through the malformed callback. waitFor repeats readAvailable until
 * a predicate matches or a deadline passes. watch and query build on these. A failed send or read
 * closes the stream, and after that send and readAvailable return false.
 */
#include "platform/events/EventStream.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/iokit/MachineSockets.h"
#include "platform/iokit/UnixSocket.h"

namespace events {

namespace {

// Waits until fd is ready for events, at most until deadline; false on time out.
bool waitReady(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The remaining time is recomputed on each pass, so EINTR retries do not stretch the
        // deadline; less than one millisecond left counts as timed out.
        if (left.count() <= 0) return false;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// How much of a skipped line its description quotes.
constexpr std::size_t quotedBytes = 200;

}  // namespace

std::string eventName(const Json& message) { return JsonRead::text(JsonRead::required(message, "event"), "event"); }

std::filesystem::path eventsSocketPath() {
    return iokit::wire::socketFolder(iokit::wire::machineRoot()) / iokit::wire::eventsSocket;
}

std::optional<EventStream> EventStream::connect(const std::filesystem::path& socket, Malformed malformed) {
    auto connected = iokit::UnixSocket::connect(socket, answerTimeout);
    if (!connected) return std::nullopt;
    posix::FileDescriptor fd = connected->release();
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
    return EventStream(std::move(fd), std::move(malformed));
}

void EventStream::close() {
    fd_.reset();
    buffer_.clear();
}

std::optional<EventStream> EventStream::watch(const std::vector<std::string>& topics, const Handler& handler,
                                              Malformed malformed) {
    auto stream = connect(eventsSocketPath(), std::move(malformed));
    // The watch request goes out before any reply is read, and every message that arrives up to
    // and including "watching" is also passed to handler.
    if (!stream || !stream->send({{"op", "watch"}, {"topics", topics}})) return std::nullopt;
    const bool watching = stream->waitFor(
        handler, [](const Json& message) { return eventName(message) == "watching"; }, answerTimeout);
    if (!watching) return std::nullopt;
    return stream;
}

std::optional<Json> EventStream::query(const std::string& what, const std::string& answerEvent) {
    auto stream = connect();
    if (!stream || !stream->send({{"op", "query"}, {"what", what}})) return std::nullopt;
    std::optional<Json> answer;
    const auto isAnswer = [&](const Json& message) { return eventName(message) == answerEvent; };
    // The result of waitFor is not needed, because answer is set only when the answer event
    // arrived; a timeout or a closed stream leaves it empty.
    stream->waitFor(
        [&](const Json& message) {
            if (isAnswer(message)) answer = message;
        },
        isAnswer, answerTimeout);
    return answer;
}

bool EventStream::send(const Json& message) {
    if (!fd_) return false;
    const std::string line = message.dump() + "\n";
    const auto deadline = std::chrono::steady_clock::now() + answerTimeout;
    std::size_t sent = 0;
    while (sent < line.size()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the resulting error falls through
        // to close.
        const ssize_t count = ::send(fd_.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitReady(fd_.get(), POLLOUT, deadline)) {
            continue;
        } else {
            close();
            return false;
        }
    }
    return true;
}

bool EventStream::readAvailable(const Handler& handler) {
    if (!fd_) return false;
    bool open = true;
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::recv(fd_.get(), chunk, sizeof chunk, 0);
        if (count > 0) {
            buffer_.append(chunk, static_cast<std::size_t>(count));
            // Hand over what came so far; the socket stays readable for the next call.
            if (buffer_.size() >= 4 * maxLineBytes) break;
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        // Nothing more is ready right now, which is the normal end of one call.
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        open = false;  // closed by the machine, or broken
        break;
    }
    // Take the complete lines out first: a handler may send, and a failed send closes the stream.
    std::string lines;
    // Everything up to the last line feed is complete; the remainder stays in buffer_ for the next
    // call.
    if (const auto last = buffer_.rfind('\n'); last != std::string::npos) {
        lines = buffer_.substr(0, last + 1);
        buffer_.erase(0, last + 1);
    }
    // A partial line that is already longer than maxLineBytes cannot become acceptable, so the
    // stream is closed after the complete lines are handled.
    if (buffer_.size() > maxLineBytes) open = false;
    std::size_t start = 0;
    for (std::size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
        if (end - start > maxLineBytes) {
            open = false;
            break;
        }
        const std::string_view line(lines.data() + start, end - start);
        // An empty line, as in "\n\n", is skipped without a report.
        if (line.empty()) continue;
        // With exceptions off, invalid JSON yields a discarded value, which is not an object and
        // so is reported as skipped.
        const auto message = Json::parse(line, nullptr, false);
        if (!message.is_object()) {
            skipped(line, "not a JSON object");
            continue;
        }
        std::string whyNot;
        // The handler runs under JsonRead::decoded; when that reports failure, whyNot holds the
        // reason, the line is reported, and the remaining lines are still handled.
        const auto handled = JsonRead::decoded(
            [&] {
                handler(message);
                return true;
            },
            whyNot);
        if (!handled) skipped(line, whyNot);
    }
    // A handler's failed send may have closed the stream already; then it returns false without
    // closing again.
    if (!fd_) return false;
    if (!open) close();
    return open;
}

void EventStream::skipped(std::string_view line, const std::string& why) const {
    if (!malformed_) return;
    // Quotes at most quotedBytes bytes and marks a cut with "..."; a 250-byte line gives its first
    // 200 bytes followed by "...".
    std::string quoted(line.substr(0, quotedBytes));
    if (line.size() > quotedBytes) quoted += "...";
    malformed_(why + ": " + quoted);
}

bool EventStream::waitFor(const Handler& handler, const std::function<bool(const Json&)>& done,
                          std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool found = false;
    // One readAvailable may deliver several messages; all of them reach handler even after one
    // matches. If the stream closes before a match, the loop ends with false.
    while (!found && fd_) {
        // A timeout returns false but leaves the stream open.
        if (!waitReady(fd_.get(), POLLIN, deadline)) return false;
        readAvailable([&](const Json& message) {
            handler(message);
            if (done(message)) found = true;
        });
    }
    return found;
}

}  // namespace events
