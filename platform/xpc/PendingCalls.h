#pragma once
// The calls of one client connection that wait for their reply. Each call ends
// exactly once: with its reply, with its failure frame, or when the connection
// drops.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/xpc/Error.h"
#include "platform/xpc/Frame.h"

namespace xpc {

using ReplyHandler = std::function<void(std::optional<Bytes> reply)>;
using ErrorHandler = std::function<void(const Error& error)>;

class PendingCalls {
public:
    // Registers a call and gives its id (1, 2, 3, ...).
    std::uint64_t add(ReplyHandler reply, ErrorHandler failed);
    // The id the next add() gives.
    std::uint64_t nextId() const { return lastId_ + 1; }
    // Ends the call a reply or failure frame answers; false when no call has its id.
    bool complete(const Frame& frame);
    // Ends every waiting call with the error, each once.
    void failAll(const Error& error);
    std::size_t size() const { return calls_.size(); }

private:
    struct Call {
        ReplyHandler reply;
        ErrorHandler failed;
    };
    std::map<std::uint64_t, Call> calls_;
    std::uint64_t lastId_ = 0;
};

}  // namespace xpc
