/*
 * Runs a socket's read and write loops on strand_; read and write handlers keep the stream alive
 * through shared_from_this, the frame timer only weakly. Reads go either through async_read_some
 * or, once a sender check is set, through recvmsg one message at a time with the kernel's
 * credentials; either way consume() feeds the bytes to decoder_ and delivers whole frames to
 * events_.frame. Writes drain writeQueue_ one async_write at a time. close() shuts everything down
 * and reports the reason to events_.closed once, and every handler checks closed_ first.
 */
#include "platform/xpc/FrameStream.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace xpc {

FrameStream::FrameStream(Socket socket, Strand strand)
    : socket_(std::move(socket)), strand_(std::move(strand)), frameDeadline_(strand_) {}

void FrameStream::start(Events events) {
    events_ = std::move(events);
    started_ = true;
    read();
    // Frames written before start() wait in the queue; this sends them.
    writeNext();
}

void FrameStream::read() {
    if (closed_) return;
    if (senderCheck_) {
        readChecked();
        return;
    }
    socket_.async_read_some(
        asio::buffer(readBuffer_),
        asio::bind_executor(strand_, [self = shared_from_this()](const asio::error_code& error, std::size_t count) {
            if (self->closed_) return;
            if (error) {
                self->close(error == asio::error::eof ? "closed by the other side" : error.message());
                return;
            }
            if (self->consume(count)) self->read();
        }));
}

void FrameStream::readChecked() {
    // Waits for readability and then reads with recvmsg directly, since credentials and
    // descriptors arrive as control data that async_read_some does not return.
    socket_.async_wait(
        Socket::wait_read, asio::bind_executor(strand_, [self = shared_from_this()](const asio::error_code& error) {
            if (self->closed_) return;
            if (error) {
                self->close(error.message());
                return;
            }
            // The kernel never joins the bytes of two senders in one message.
            for (;;) {  // again only when interrupted
                iovec into{self->readBuffer_.data(), self->readBuffer_.size()};
                // Room for one ucred and up to four descriptors; more control data than that sets
                // MSG_CTRUNC.
                alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(4 * sizeof(int))];
                msghdr message{};
                message.msg_iov = &into;
                message.msg_iovlen = 1;
                message.msg_control = control;
                message.msg_controllen = sizeof control;
                const ssize_t count =
                    ::recvmsg(self->socket_.native_handle(), &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
                if (count < 0 && errno == EINTR) continue;
                if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                if (count < 0) {
                    self->close(std::strerror(errno));
                    return;
                }
                std::optional<ucred> sender;
                bool descriptors = false;
                for (cmsghdr* part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part)) {
                    if (part->cmsg_level != SOL_SOCKET) continue;
                    // Received descriptors are closed at once, before any check below, so none
                    // stay open in this process whatever happens next.
                    if (part->cmsg_type == SCM_RIGHTS) {
                        descriptors = true;
                        const std::size_t size = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                        for (std::size_t i = 0; i < size; ++i) {
                            int fd;
                            std::memcpy(&fd, CMSG_DATA(part) + i * sizeof(int), sizeof fd);
                            ::close(fd);
                        }
                    } else if (part->cmsg_type == SCM_CREDENTIALS && part->cmsg_len == CMSG_LEN(sizeof(ucred))) {
                        ucred credentials;
                        std::memcpy(&credentials, CMSG_DATA(part), sizeof credentials);
                        sender = credentials;
                    }
                }
                if (count == 0) {
                    self->close("closed by the other side");
                    return;
                }
                // A truncated control part may have held descriptors or credentials that were
                // lost, so it is refused like descriptors.
                if (descriptors || (message.msg_flags & MSG_CTRUNC)) {
                    self->close("the other side sent descriptors");
                    return;
                }
                if (!sender || !self->senderCheck_(sender->pid, sender->uid)) {
                    self->close("a message from another process than the checked one");
                    return;
                }
                if (!self->consume(static_cast<std::size_t>(count))) return;
                break;  // one message a turn, as the plain read takes one read
            }
            // Once the socket is drained (EAGAIN) or one message is consumed, waits for the next.
            self->readChecked();
        }));
}

bool FrameStream::consume(std::size_t count) {
    decoder_.append(std::span(readBuffer_.data(), count));
    Frame frame;
    bool completed = false;
    for (;;) {
        // Delivers every whole frame already buffered; a frame handler may close the stream, which
        // stops the loop.
        switch (decoder_.next(frame)) {
            case FrameDecoder::Status::frame:
                completed = true;
                if (events_.frame) events_.frame(std::move(frame));
                if (closed_) return false;
                continue;
            case FrameDecoder::Status::needMore: watchIncompleteFrame(completed); return true;
            case FrameDecoder::Status::oversized: close("frame too large"); return false;
            case FrameDecoder::Status::malformed: close("malformed frame"); return false;
        }
    }
}

// With a timeout of, say, 5 s: a read leaving half a frame arms the timer; further reads of that
// same frame leave it running; a read that completes one frame and begins another rearms it; a
// read ending on a frame boundary disarms it.
void FrameStream::watchIncompleteFrame(bool frameCompleted) {
    if (!frameTimeout_) return;
    if (!decoder_.midFrame()) {
        if (deadlineArmed_) frameDeadline_.cancel();
        deadlineArmed_ = false;
        // Bumping the generation makes a timer handler already queued before the cancel find a
        // mismatch and do nothing.
        ++deadlineGeneration_;
        return;
    }
    // The deadline belongs to the frame now arriving: a new one when the last completed.
    if (deadlineArmed_ && !frameCompleted) return;
    deadlineArmed_ = true;
    const auto generation = ++deadlineGeneration_;
    frameDeadline_.expires_after(*frameTimeout_);
    frameDeadline_.async_wait(
        asio::bind_executor(strand_, [weak = weak_from_this(), generation](const asio::error_code& error) {
            const auto self = weak.lock();
            // Cancelled, or due just as the frame completed or a new one began.
            if (error || !self || generation != self->deadlineGeneration_) return;
            self->close("a frame stayed incomplete");
        }));
}

void FrameStream::write(Bytes frame) {
    if (closed_) return;
    // A peer that sends but never reads would make the queue grow without end.
    if (writeQueue_.size() >= maxQueuedFrames) {
        close("the other side does not read");
        return;
    }
    writeQueue_.push_back(std::move(frame));
    writeNext();
}

void FrameStream::writeNext() {
    // One write at a time: the queue's front stays in place until its write completes, because the
    // buffer refers to it.
    if (closed_ || writing_ || writeQueue_.empty() || !started_) return;
    writing_ = true;
    asio::async_write(
        socket_, asio::buffer(writeQueue_.front()),
        asio::bind_executor(strand_, [self = shared_from_this()](const asio::error_code& error, std::size_t) {
            self->writing_ = false;
            if (self->closed_) return;
            if (error) {
                self->close(error.message());
                return;
            }
            self->writeQueue_.pop_front();
            self->writeNext();
        }));
}

void FrameStream::close(const std::string& reason) {
    if (closed_) return;
    closed_ = true;
    asio::error_code ignored;
    // Closing the socket and cancelling the timer make pending handlers complete with an error;
    // they find closed_ set and return.
    socket_.shutdown(Socket::shutdown_both, ignored);
    socket_.close(ignored);
    frameDeadline_.cancel();
    writeQueue_.clear();
    // The events are moved out and cleared before closed runs, so it runs once, and closed_ is
    // already set if it calls back into the stream.
    auto events = std::move(events_);
    events_ = {};
    if (events.closed) events.closed(reason);
}

}  // namespace xpc
