#pragma once
// A serial queue: one worker thread with its own event loop that runs the
// work handed to it one piece at a time, in order. Timers and network
// requests made with context() as their parent live on that thread too.

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace morvane {

class SerialQueue {
public:
    // The one queue every SMC open and read runs on.
    static constexpr const char* readQueueLabel = "dev.morvane.fancontrol.read";

    explicit SerialQueue(const std::string& label);
    // Runs what is queued already, then stops the thread and waits for it.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    // Queues work and returns at once.
    void async(std::function<void()> work);

    // Runs work on the queue and waits for its result. On the queue itself it
    // runs at once, so that it can never wait for itself.
    template <class F>
    auto sync(F&& work) -> std::invoke_result_t<F> {
        using Result = std::invoke_result_t<F>;
        if (isCurrent()) return work();
        if constexpr (std::is_void_v<Result>) {
            runBlocking([&] { work(); });
        } else {
            std::optional<Result> result;
            runBlocking([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    // True on the queue's own thread.
    bool isCurrent() const;

    // An object living on the queue's thread: the parent of its timers and
    // network access, and the context that queued calls are delivered to.
    QObject* context() const { return context_; }

private:
    void runBlocking(const std::function<void()>& work);

    std::string label_;
    QThread thread_;
    QObject* context_;
};

}  // namespace morvane
