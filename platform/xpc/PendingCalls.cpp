/*
 * Keeps each waiting call's handlers in a map keyed by id. add numbers the calls 1, 2, 3 from
 * lastId_. complete and failAll take calls out of the map before running their handlers, so each
 * call ends once.
 */
#include "platform/xpc/PendingCalls.h"

namespace xpc {

std::uint64_t PendingCalls::add(ReplyHandler reply, ErrorHandler failed) {
    const std::uint64_t id = ++lastId_;
    calls_.emplace(id, Call{std::move(reply), std::move(failed)});
    return id;
}

bool PendingCalls::complete(const Frame& frame) {
    const auto found = calls_.find(frame.callId);
    // A call frame is not an answer, even with a known id, and leaves the call waiting.
    if (found == calls_.end() || frame.kind == Frame::Kind::call) return false;
    // Erased before the handler runs, so a handler that adds or completes calls sees a map without
    // this one.
    Call call = std::move(found->second);
    calls_.erase(found);
    if (frame.kind == Frame::Kind::reply) {
        if (call.reply) call.reply(frame.payload);
    } else if (call.failed) {
        call.failed({Error::Code::noReply, "the service did not answer the call"});
    }
    return true;
}

void PendingCalls::failAll(const Error& error) {
    // Handlers may add calls again; those fail on their own.
    auto calls = std::move(calls_);
    calls_.clear();
    for (auto& [id, call] : calls)
        if (call.failed) call.failed(error);
}

}  // namespace xpc
