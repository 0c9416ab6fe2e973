#pragma once
// Watches an event-stream socket from the main loop: read() runs whenever
// input arrives, until it reports the stream closed.

#include <functional>
#include <memory>

class QSocketNotifier;

namespace morvane {

class StreamNotifier {
public:
    // read gives false once the stream is closed; nothing is watched after that.
    StreamNotifier(int fd, std::function<bool()> read);
    ~StreamNotifier();
    StreamNotifier(const StreamNotifier&) = delete;
    StreamNotifier& operator=(const StreamNotifier&) = delete;

    bool active() const;

private:
    std::function<bool()> read_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace morvane
