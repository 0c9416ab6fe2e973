#pragma once
// The transport's wire format. A connection is a Unix-domain stream socket that
// carries frames in both directions:
//
//   frame    = length body
//   length   = 4 bytes, big endian: the size of body, 1 ... maxFrameBody
//   body     = kind:1 callId:8 (big endian, never 0) rest
//   kind 1   call (client to server):  rest = opLength:1 operation payload
//              operation: 1 ... 64 printable ASCII bytes, no blanks (such as "apply:reply:");
//              payload: the argument bytes, as they are (possibly empty)
//   kind 2   reply (server to client): rest = presence:1 payload
//              presence 0: no value (nil), payload empty; presence 1: the value
//              (possibly empty) in payload
//   kind 3   failure (server to client): rest is empty; the call got no answer
//            (unknown operation, or the server dropped it)
//   kind 4   ready (server to client): rest is empty, call id 1; the first frame
//            of every connection, sent once the server has checked the client.
//            The client sends nothing before it: whatever the server finds
//            waiting when it is done checking was written before the check
//            and ends the connection.
//
// Every call gets exactly one reply or failure with its call id. A frame whose
// length exceeds maxFrameBody, or that breaks any rule above, ends the
// connection.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace xpc {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t maxFrameBody = 64 * 1024;
inline constexpr std::size_t maxOperationLength = 64;

struct Frame {
    enum class Kind : std::uint8_t { call = 1, reply = 2, failure = 3, ready = 4 };
    Kind kind = Kind::call;
    std::uint64_t callId = 0;
    std::string operation;         // calls only
    std::optional<Bytes> payload;  // calls: always present; replies: none for nil
    bool operator==(const Frame&) const = default;

    static Frame call(std::uint64_t callId, std::string operation, Bytes payload);
    static Frame reply(std::uint64_t callId, std::optional<Bytes> payload);
    static Frame failure(std::uint64_t callId);
    static Frame ready();
};

// The frame with its length prefix; none when it breaks a rule (too large, bad
// operation, call id 0).
std::optional<Bytes> encode(const Frame& frame);

// Splits a byte stream into frames. Once it fails it stays failed.
class FrameDecoder {
public:
    enum class Status { frame, needMore, malformed, oversized };

    void append(std::span<const std::uint8_t> bytes);
    // The next whole frame, if the buffer holds one.
    Status next(Frame& frame);
    // Whether part of a frame has arrived and waits for the rest.
    bool midFrame() const { return buffer_.size() > start_; }

private:
    Bytes buffer_;
    std::size_t start_ = 0;
    std::optional<Status> failure_;
};

}  // namespace xpc
