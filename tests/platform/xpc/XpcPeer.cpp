// A client for the transport tests: xpc_peer SOCKET OPERATION [PAYLOAD]
// sends one call and prints "reply:<payload>", "nil" or "error:<description>".
// Exit status 0 for a reply, 3 for an error, 4 when nothing came in time.

#include <asio.hpp>
#include <chrono>
#include <iostream>
#include <string>

#include "platform/xpc/Connection.h"

// Tests flip a byte of this text to tamper with a signed copy.
extern "C" const char xpcPeerMarker[] = "XPC-PEER-MARKER-0";

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    asio::io_context io;
    int status = 4;
    auto connection = xpc::Connection::create(io.get_executor(), argv[1]);
    connection->resume();
    const std::string payload = argc > 3 ? argv[3] : "";
    connection->send(
        argv[2], xpc::Bytes(payload.begin(), payload.end()),
        [&](std::optional<xpc::Bytes> reply) {
            if (reply)
                std::cout << "reply:" << std::string(reply->begin(), reply->end()) << "\n";
            else
                std::cout << "nil\n";
            status = 0;
            io.stop();
        },
        [&](const xpc::Error& error) {
            std::cout << "error:" << error.description << "\n";
            status = 3;
            io.stop();
        });
    asio::steady_timer deadline(io, std::chrono::seconds(20));
    deadline.async_wait([&](const asio::error_code&) { io.stop(); });
    io.run();
    std::cout.flush();
    (void)xpcPeerMarker[0];
    return status;
}
