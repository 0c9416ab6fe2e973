#pragma once
// The updater's network: one serial queue with its own network access, where
// the answers of checks and the downloaded archives are handled before their
// outcome goes to the main thread.

#include <QByteArray>
#include <QUrl>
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
        // The network's own description when the request failed without an HTTP answer.
        std::optional<std::string> error;
    };

    struct Download {
        // The downloaded file, whatever the HTTP status; it is removed once the
        // completion returns.
        std::optional<std::filesystem::path> file;
        // The network's own description when nothing was downloaded.
        std::optional<std::string> error;
        // The body grew past the limit; nothing was kept.
        bool tooLarge = false;
    };

    UpdateSession();
    ~UpdateSession();
    UpdateSession(const UpdateSession&) = delete;
    UpdateSession& operator=(const UpdateSession&) = delete;

    // A GET request; done runs on the queue.
    void get(const QUrl& url, std::function<void(Response)> done);
    // Downloads into a new file in folder, stopping once the body passes limit
    // bytes; done runs on the queue.
    void download(const QUrl& url, std::filesystem::path folder, std::int64_t limit,
                  std::function<void(Download)> done);

    SerialQueue& queue() { return queue_; }

private:
    QNetworkAccessManager& network();

    QNetworkAccessManager* network_ = nullptr;
    // Last, so that it stops first, with every request it still holds.
    SerialQueue queue_{"dev.morvane.fancontrol.update"};
};

}  // namespace morvane
