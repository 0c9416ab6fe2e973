#include "platform/xpc/FrameStream.h"

namespace xpc {

FrameStream::FrameStream(Socket socket, Strand strand)
    : socket_(std::move(socket)), strand_(std::move(strand)), frameDeadline_(strand_) {}

void FrameStream::start(Events events) {
    events_ = std::move(events);
    started_ = true;
    read();
    writeNext();
}

void FrameStream::read() {
    if (closed_) return;
    socket_.async_read_some(
        asio::buffer(readBuffer_),
        asio::bind_executor(strand_, [self = shared_from_this()](const asio::error_code& error, std::size_t count) {
            if (self->closed_) return;
            if (error) {
                self->close(error == asio::error::eof ? "closed by the other side" : error.message());
                return;
            }
            self->decoder_.append(std::span(self->readBuffer_.data(), count));
            Frame frame;
            bool completed = false;
            for (;;) {
                switch (self->decoder_.next(frame)) {
                    case FrameDecoder::Status::frame:
                        completed = true;
                        if (self->events_.frame) self->events_.frame(std::move(frame));
                        if (self->closed_) return;
                        continue;
                    case FrameDecoder::Status::needMore:
                        self->watchIncompleteFrame(completed);
                        self->read();
                        return;
                    case FrameDecoder::Status::oversized: self->close("frame too large"); return;
                    case FrameDecoder::Status::malformed: self->close("malformed frame"); return;
                }
            }
        }));
}

void FrameStream::watchIncompleteFrame(bool frameCompleted) {
    if (!frameTimeout_) return;
    if (!decoder_.midFrame()) {
        if (deadlineArmed_) frameDeadline_.cancel();
        deadlineArmed_ = false;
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
    socket_.shutdown(Socket::shutdown_both, ignored);
    socket_.close(ignored);
    frameDeadline_.cancel();
    writeQueue_.clear();
    auto events = std::move(events_);
    events_ = {};
    if (events.closed) events.closed(reason);
}

}  // namespace xpc
