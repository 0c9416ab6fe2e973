#pragma once
// The updater's network: one serial queue with its own network access, where
// the answers of checks and the downloaded archives are handled before their
// outcome goes to the main thread. What arrives is bounded: a reply larger
// than its limit is dropped as it passes the limit, a transfer that receives
// nothing for the idle timeout fails, and the network reads ahead only a
// little of what the queue has not taken yet.

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "MorvaneFanControl/core/support/SerialQueue.h"

class QNetworkAccessManager;

namespace morvane {

class UpdateSession {
public:
    struct Response {
        // The HTTP status; 0 when no HTTP answer came.
        int status = 0;
        QByteArray body;
        // The network's own description when the request failed: no HTTP
        // answer, or an answer cut off or stalled before its end.
        std::optional<std::string> error;
        // The body grew past the limit; nothing of it was kept.
        bool tooLarge = false;
    };

    struct Download {
        // The downloaded file, whatever the HTTP status; it is removed once the
        // completion returns, unless the completion removed it itself.
        std::optional<std::filesystem::path> file;
        // The network's own description when nothing was downloaded (also
        // when the transfer was cut off or stalled after the head).
        std::optional<std::string> error;
        // The body grew past the limit; nothing was kept.
        bool tooLarge = false;
    };

    // A transfer that receives nothing for idleTimeout fails.
    explicit UpdateSession(std::chrono::milliseconds idleTimeout);
    ~UpdateSession();
    UpdateSession(const UpdateSession&) = delete;
    UpdateSession& operator=(const UpdateSession&) = delete;

    // A GET request whose body may not pass limit bytes; done runs on the queue.
    void get(const QUrl& url, std::int64_t limit, std::function<void(Response)> done);
    // Downloads into a new file in folder, stopping once the body passes limit
    // bytes; done runs on the queue.
    void download(const QUrl& url, std::filesystem::path folder, std::int64_t limit,
                  std::function<void(Download)> done);

    SerialQueue& queue() { return queue_; }

private:
    QNetworkAccessManager& network();

    std::chrono::milliseconds idleTimeout_;
    QNetworkAccessManager* network_ = nullptr;
    // Last, so that it stops first, with every request it still holds.
    SerialQueue queue_{"dev.morvane.fancontrol.update"};
};

}  // namespace morvane
