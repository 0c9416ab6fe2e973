#pragma once
// Sockets of the service transport whose descriptors close on exec. asio opens
// and accepts without SOCK_CLOEXEC, so a program the process starts would hold
// the connection (and could speak on it, or keep it open after this process
// ended); every socket here is opened or accepted through these instead.

#include <asio/local/stream_protocol.hpp>

namespace xpc {

// Opens a closed socket or acceptor on a new descriptor that closes on exec;
// throws std::system_error when the system refuses one.
void openCloseOnExec(asio::local::stream_protocol::socket& socket);
void openCloseOnExec(asio::local::stream_protocol::acceptor& acceptor);

// Accepts one waiting connection into the closed socket peer, on a descriptor
// that closes on exec. The acceptor is non-blocking: with nothing waiting the
// error is asio::error::would_block.
void acceptCloseOnExec(asio::local::stream_protocol::acceptor& acceptor, asio::local::stream_protocol::socket& peer,
                       asio::error_code& error);

}  // namespace xpc
