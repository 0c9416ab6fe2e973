/*
 * Runs the updater's GET requests and archive downloads on the session's serial queue through
 * BoundedTransfer, with bounds built from the Timing given at construction. Each call hops onto
 * the queue and creates the network access manager there on first use. It then streams chunks into
 * a shared buffer or a temporary file and hands one Response or Download to its completion, still
 * on the queue. The network manager is created with the queue's context as its parent, so it goes
 * with the queue.
 */
#include "MorvaneFanControl/core/update/UpdateSession.h"

#include <QNetworkAccessManager>
#include <QTemporaryFile>
#include <memory>

namespace morvane {

using BoundedTransfer::Failure;

UpdateSession::UpdateSession(Timing timing) : timing_(std::move(timing)) {}
UpdateSession::~UpdateSession() = default;

QNetworkAccessManager& UpdateSession::network() {
    // Created lazily, on first use from a queued task, with the queue's context as parent; nothing
    // else assigns network_.
    if (!network_) network_ = new QNetworkAccessManager(queue_.context());
    return *network_;
}

BoundedTransfer::Bounds UpdateSession::bounds(std::int64_t limit, bool download) const {
    BoundedTransfer::Bounds bounds;
    bounds.maxBytes = limit;
    bounds.silence = timing_.idle;
    bounds.allowance = timing_.deadline;
    // A check passes 0, so only a download earns the extra second per downloadRate bytes; at 16
    // KiB, a 1 MiB archive that has arrived adds 64 s to the deadline.
    bounds.bytesPerSecond = download ? timing_.downloadRate : 0;
    bounds.followRedirects = true;
    bounds.service = timing_.service;
    return bounds;
}

void UpdateSession::get(const QUrl& url, std::int64_t limit, std::function<void(Response)> done) {
    queue_.async([this, url, limit, done = std::move(done)]() mutable {
        // Shared between the chunk and completion callbacks, because both run after this task has
        // returned.
        auto body = std::make_shared<QByteArray>();
        const auto how = bounds(limit, false);
        BoundedTransfer::start(
            network(), BoundedTransfer::request(url, how), nullptr, how, queue_.context(),
            [body](const QByteArray& bytes) {
                body->append(bytes);
                return true;
            },
            [body, done = std::move(done)](BoundedTransfer::Outcome outcome) {
                // Past the limit the partial body is dropped and failure is reported as none with
                // only tooLarge set, so callers handle size apart from network failures.
                if (outcome.failure == Failure::tooLarge) {
                    done(Response{outcome.status, {}, Failure::none, true});
                    return;
                }
                // Any other failure discards the body as well, so a body is handed on only when
                // the transfer finished whole.
                done(Response{outcome.status, outcome.failure == Failure::none ? *body : QByteArray(), outcome.failure,
                              false});
            });
    });
}

void UpdateSession::download(const QUrl& url, std::filesystem::path folder, std::int64_t limit,
                             std::function<void(Download)> done) {
    queue_.async([this, url, folder = std::move(folder), limit, done = std::move(done)]() mutable {
        // QTemporaryFile fills in the XXXXXX with a unique suffix; the shared pointer keeps it
        // open across both callbacks, and it is removed when the last reference goes unless the
        // caller removed it first.
        auto file =
            std::make_shared<QTemporaryFile>(QString::fromStdString((folder / "vek-download-XXXXXX.zip").string()));
        if (!file->open()) {
            // A file that cannot be created is reported as a write error, with no file and no
            // transfer failure.
            done(Download{std::nullopt, Failure::none, file->errorString().toStdString(), false});
            return;
        }
        // Holds the file system's error from the first short write, for the completion to report.
        auto writeFailed = std::make_shared<std::optional<std::string>>();
        const auto how = bounds(limit, true);
        BoundedTransfer::start(
            network(), BoundedTransfer::request(url, how), nullptr, how, queue_.context(),
            [file, writeFailed](const QByteArray& bytes) {
                if (file->write(bytes) == bytes.size()) return true;
                *writeFailed = file->errorString().toStdString();
                return false;
            },
            [file, writeFailed, done = std::move(done)](BoundedTransfer::Outcome outcome) {
                // A transfer that arrived whole can still fail at the final flush, which then
                // counts as a write error.
                if (outcome.failure == Failure::none && !file->flush()) {
                    *writeFailed = file->errorString().toStdString();
                }
                const bool tooLarge = outcome.failure == Failure::tooLarge;
                if (*writeFailed || outcome.failure != Failure::none) {
                    // Gone before anybody hears of the failure.
                    file->remove();
                    // One reason is reported: tooLarge and write errors both carry failure none,
                    // so failure only names a network-side cause.
                    const auto failure = tooLarge || *writeFailed ? Failure::none : outcome.failure;
                    done(Download{std::nullopt, failure, *writeFailed, tooLarge});
                    return;
                }
                // The caller removes the file once it is done with it; else
                // it goes with the last reference.
                done(Download{std::filesystem::path(file->fileName().toStdString()), Failure::none, std::nullopt,
                              false});
            });
    });
}

}  // namespace morvane
