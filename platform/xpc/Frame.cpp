/*
 * Encodes frames into length-prefixed bytes and decodes them back, checking the same rules both
 * ways: a nonzero call id, a valid operation on calls, a presence byte on replies, empty rests on
 * failure and ready, and a body no larger than maxFrameBody. FrameDecoder keeps received bytes in
 * buffer_ with start_ marking what has been consumed, returns one frame per next() call, and
 * remembers its first error so every later call repeats it.
 */
#include "platform/xpc/Frame.h"

#include <algorithm>

namespace xpc {

namespace {

constexpr std::size_t headerSize = 1 + 8;  // kind and call id

bool validOperation(const std::string& operation) {
    return !operation.empty() && operation.size() <= maxOperationLength &&
           std::all_of(operation.begin(), operation.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

void putBigEndian(Bytes& into, std::uint64_t value, int bytes) {
    // Most significant byte first: value 0x0102 with bytes 4 appends 00 00 01 02.
    for (int i = bytes - 1; i >= 0; --i) into.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t getBigEndian(const std::uint8_t* from, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | from[i];
    return value;
}

// Reads one body; none when it breaks a rule.
std::optional<Frame> decodeBody(const std::uint8_t* body, std::size_t size) {
    if (size < headerSize) return std::nullopt;
    Frame frame;
    const std::uint8_t kind = body[0];
    frame.callId = getBigEndian(body + 1, 8);
    if (frame.callId == 0) return std::nullopt;
    const std::uint8_t* rest = body + headerSize;
    const std::size_t restSize = size - headerSize;
    switch (kind) {
        case static_cast<std::uint8_t>(Frame::Kind::call): {
            if (restSize < 1) return std::nullopt;
            const std::size_t length = rest[0];
            // The declared length must be 1 to 64 and fit in what is left; the payload is every
            // byte after the operation.
            if (length == 0 || length > maxOperationLength || restSize < 1 + length) return std::nullopt;
            frame.kind = Frame::Kind::call;
            frame.operation.assign(reinterpret_cast<const char*>(rest + 1), length);
            if (!validOperation(frame.operation)) return std::nullopt;
            frame.payload = Bytes(rest + 1 + length, rest + restSize);
            return frame;
        }
        case static_cast<std::uint8_t>(Frame::Kind::reply): {
            if (restSize < 1) return std::nullopt;
            frame.kind = Frame::Kind::reply;
            // Presence 0 must stand alone; presence 1 may carry an empty payload, so nil and an
            // empty value stay distinct.
            if (rest[0] == 0) {
                if (restSize != 1) return std::nullopt;
                return frame;
            }
            if (rest[0] != 1) return std::nullopt;
            frame.payload = Bytes(rest + 1, rest + restSize);
            return frame;
        }
        case static_cast<std::uint8_t>(Frame::Kind::failure):
            if (restSize != 0) return std::nullopt;
            frame.kind = Frame::Kind::failure;
            return frame;
        case static_cast<std::uint8_t>(Frame::Kind::ready):
            if (restSize != 0) return std::nullopt;
            frame.kind = Frame::Kind::ready;
            return frame;
        default: return std::nullopt;
    }
}

}  // namespace

Frame Frame::call(std::uint64_t callId, std::string operation, Bytes payload) {
    return {Kind::call, callId, std::move(operation), std::move(payload)};
}

Frame Frame::reply(std::uint64_t callId, std::optional<Bytes> payload) {
    return {Kind::reply, callId, {}, std::move(payload)};
}

Frame Frame::failure(std::uint64_t callId) { return {Kind::failure, callId, {}, std::nullopt}; }

Frame Frame::ready() { return {Kind::ready, 1, {}, std::nullopt}; }

std::optional<Bytes> encode(const Frame& frame) {
    if (frame.callId == 0) return std::nullopt;
    Bytes body;
    body.push_back(static_cast<std::uint8_t>(frame.kind));
    putBigEndian(body, frame.callId, 8);
    switch (frame.kind) {
        case Frame::Kind::call:
            // A call with no payload is refused, though an empty one is accepted.
            if (!validOperation(frame.operation) || !frame.payload) return std::nullopt;
            body.push_back(static_cast<std::uint8_t>(frame.operation.size()));
            body.insert(body.end(), frame.operation.begin(), frame.operation.end());
            body.insert(body.end(), frame.payload->begin(), frame.payload->end());
            break;
        case Frame::Kind::reply:
            body.push_back(frame.payload ? 1 : 0);
            if (frame.payload) body.insert(body.end(), frame.payload->begin(), frame.payload->end());
            break;
        case Frame::Kind::failure:
        case Frame::Kind::ready: break;
        default: return std::nullopt;
    }
    // The limit applies to the body alone: Frame::call(5, "ping", {0xAA}) gives a body of 1 + 8 +
    // 1 + 4 + 1 = 15 bytes, and 19 with the prefix.
    if (body.size() > maxFrameBody) return std::nullopt;
    Bytes bytes;
    bytes.reserve(4 + body.size());
    putBigEndian(bytes, body.size(), 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

void FrameDecoder::append(std::span<const std::uint8_t> bytes) {
    if (failure_) return;
    // Drop what was consumed before the buffer grows again.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

FrameDecoder::Status FrameDecoder::next(Frame& frame) {
    if (failure_) return *failure_;
    const std::size_t available = buffer_.size() - start_;
    if (available < 4) return Status::needMore;
    const std::size_t length = static_cast<std::size_t>(getBigEndian(buffer_.data() + start_, 4));
    // The length is checked before waiting for the body, so an oversized frame fails on its first
    // 4 bytes instead of being buffered.
    if (length > maxFrameBody) return *(failure_ = Status::oversized);
    if (length == 0) return *(failure_ = Status::malformed);
    if (available < 4 + length) return Status::needMore;
    auto decoded = decodeBody(buffer_.data() + start_ + 4, length);
    if (!decoded) return *(failure_ = Status::malformed);
    // start_ moves past the frame only after it decodes, so a malformed frame stays in place
    // behind the sticky failure.
    start_ += 4 + length;
    frame = std::move(*decoded);
    return Status::frame;
}

}  // namespace xpc
