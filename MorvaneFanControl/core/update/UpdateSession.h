#pragma once
// The updater's network: one serial queue with its own network access, where
// the answers of checks and the downloaded archives are handled before their
// outcome goes to the main thread. What arrives is bounded (BoundedTransfer):
// a reply larger than its limit is dropped as it passes the limit, a transfer
// that receives nothing for the idle timeout fails, and so does one that takes
// longer than its deadline; compressed answers are refused, and redirects are
// followed only to https (or to http on a loopback service).

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "MorvaneFanControl/core/network/BoundedTransfer.h"
#include "MorvaneFanControl/core/support/SerialQueue.h"

class QNetworkAccessManager;

namespace morvane {

class UpdateSession {
public:
    struct Response {
        // The HTTP status; 0 when no HTTP answer came.
        int status = 0;
        QByteArray body;
        // Why the request failed: no HTTP answer, or an answer cut off,
        // stalled, too slow or compressed; none when an answer came whole.
        // The body's limit is tooLarge, not a failure.
        BoundedTransfer::Failure failure = BoundedTransfer::Failure::none;
        // The body grew past the limit; nothing of it was kept.
        bool tooLarge = false;
    };

    struct Download {
        // The downloaded file, whatever the HTTP status; it is removed once the
        // completion returns, unless the completion removed it itself.
        std::optional<std::filesystem::path> file;
        // Why nothing was downloaded (also when the transfer was cut off,
        // stalled or too slow after the head); none with a file or tooLarge.
        BoundedTransfer::Failure failure = BoundedTransfer::Failure::none;
        // The file could not be written: the file system's words.
        std::optional<std::string> writeError;
        // The body grew past the limit; nothing was kept.
        bool tooLarge = false;
    };

    struct Timing {
        // A transfer that receives nothing for this long fails.
        std::chrono::milliseconds idle{30'000};
        // A check ends within this; a download too, plus one second for every
        // downloadRate bytes that arrived.
        std::chrono::milliseconds deadline{60'000};
        std::int64_t downloadRate = 16 * 1024;
        // The service whose loopback http address redirects may lead to.
        QUrl service;
    };

    explicit UpdateSession(Timing timing);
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

    BoundedTransfer::Bounds bounds(std::int64_t limit, bool download) const;

    Timing timing_;
    QNetworkAccessManager* network_ = nullptr;
    // Last, so that it stops first, with every request it still holds.
    SerialQueue queue_{"dev.morvane.fancontrol.update"};
};

}  // namespace morvane
