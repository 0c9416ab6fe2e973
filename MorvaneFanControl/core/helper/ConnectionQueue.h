#pragma once
// The thread the helper connection runs on: an event loop of its own, so that
// replies arrive while the main thread waits (releaseAllAndWait). Its owner
// ends every connection before it goes; the loop then runs out of work and the
// thread ends (after at most a second, the loop is stopped).

#include <asio/any_io_executor.hpp>
#include <memory>

namespace morvane {

class ConnectionQueue {
public:
    ConnectionQueue();
    ~ConnectionQueue();
    ConnectionQueue(const ConnectionQueue&) = delete;
    ConnectionQueue& operator=(const ConnectionQueue&) = delete;

    asio::any_io_executor executor() const;

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
};

}  // namespace morvane
