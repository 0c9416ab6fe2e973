#pragma once
// Why a call or a connection failed.

#include <string>

namespace xpc {

struct Error {
    enum class Code {
        invalidated,       // the connection is closed (by either side, or it never opened)
        serverNotTrusted,  // the server does not run as the expected user (root)
        noReply,           // the server answered the call with a failure
        tooLarge,          // the call does not fit in one frame
        protocol,          // the other side broke the wire format
    };
    Code code = Code::invalidated;
    std::string description;
};

}  // namespace xpc
