#pragma once
// The helper's main queue: one asio event loop on the process's one thread.
// Every timer, signal, power notice and every operation that touches the fan
// controller runs on it.

#include <asio/io_context.hpp>
#include <asio/post.hpp>

namespace vek {

using MainQueue = asio::io_context;

}  // namespace vek
