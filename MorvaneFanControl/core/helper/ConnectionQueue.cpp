/*
 * Runs an asio event loop on a thread of its own, kept from returning by a work guard until
 * destruction.
 */
#include "MorvaneFanControl/core/helper/ConnectionQueue.h"

#include <asio.hpp>
#include <future>
#include <thread>

namespace morvane {

struct ConnectionQueue::Loop {
    asio::io_context context;
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(context);
    std::promise<void> ended;
    // Declared last, so the thread starts only after the context, guard and promise exist.
    std::thread thread{[this] {
        context.run();
        ended.set_value();
    }};
};

ConnectionQueue::ConnectionQueue() : loop_(std::make_unique<Loop>()) {}

ConnectionQueue::~ConnectionQueue() {
    // Dropping the guard lets run() return once queued work is done; the promise marks that
    // moment.
    loop_->work.reset();
    // What is left (closing sockets, failing calls) finishes at once.
    if (loop_->ended.get_future().wait_for(std::chrono::seconds(1)) != std::future_status::ready) loop_->context.stop();
    loop_->thread.join();
}

asio::any_io_executor ConnectionQueue::executor() const { return loop_->context.get_executor(); }

}  // namespace morvane
