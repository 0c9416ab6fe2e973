#include "MorvaneFanControl/core/update/UpdateSession.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <memory>

namespace morvane {

namespace {

// How much the network reads ahead of the queue; what the queue takes goes
// on at once into the body or the file.
constexpr qint64 readAhead = 256 * 1024;

// The HTTP status of a finished reply; 0 when no HTTP answer came.
int statusOf(const QNetworkReply& reply) {
    const auto status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

// Whether the transfer itself broke: no connection, the connection closed or
// timed out, a broken answer. The errors Qt derives from an HTTP status
// (content, server and authentication errors) are answers, not failures.
bool transferBroke(QNetworkReply::NetworkError error) {
    // Below the proxy timeout: the network layer's errors and the proxy's
    // connection errors; a protocol failure is an answer Qt could not parse.
    return error != QNetworkReply::NoError &&
           (error <= QNetworkReply::ProxyTimeoutError || error == QNetworkReply::ProtocolFailure);
}

// The network's own words when the request failed: no HTTP answer at all, or
// an answer that broke off before its end.
std::optional<std::string> networkError(const QNetworkReply& reply) {
    if (reply.error() == QNetworkReply::NoError) return std::nullopt;
    if (statusOf(reply) != 0 && !transferBroke(reply.error())) return std::nullopt;
    return reply.errorString().toStdString();
}

// What is left to read; nothing from a reply that was aborted.
QByteArray rest(QNetworkReply& reply) { return reply.isOpen() ? reply.readAll() : QByteArray(); }

}  // namespace

UpdateSession::UpdateSession(std::chrono::milliseconds idleTimeout) : idleTimeout_(idleTimeout) {}
UpdateSession::~UpdateSession() = default;

QNetworkAccessManager& UpdateSession::network() {
    if (!network_) {
        network_ = new QNetworkAccessManager(queue_.context());
        // Qt's transfer timeout starts again with every byte received.
        network_->setTransferTimeout(static_cast<int>(idleTimeout_.count()));
    }
    return *network_;
}

void UpdateSession::get(const QUrl& url, std::int64_t limit, std::function<void(Response)> done) {
    queue_.async([this, url, limit, done = std::move(done)]() mutable {
        auto* reply = network().get(QNetworkRequest(url));
        reply->setReadBufferSize(readAhead);
        auto body = std::make_shared<QByteArray>();
        auto tooLarge = std::make_shared<bool>(false);
        // Takes what arrived; false when the body grew past the limit.
        const auto take = [body, tooLarge, limit](const QByteArray& bytes) {
            if (*tooLarge) return false;
            if (body->size() + bytes.size() > limit) {
                *tooLarge = true;
                body->clear();
                return false;
            }
            body->append(bytes);
            return true;
        };
        QObject::connect(reply, &QNetworkReply::readyRead, queue_.context(), [reply, take] {
            if (!take(reply->readAll())) reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, queue_.context(),
                         [reply, body, tooLarge, take, done = std::move(done)] {
                             reply->deleteLater();
                             take(rest(*reply));
                             if (*tooLarge) {
                                 done(Response{statusOf(*reply), {}, std::nullopt, true});
                                 return;
                             }
                             done(Response{statusOf(*reply), *body, networkError(*reply), false});
                         });
    });
}

void UpdateSession::download(const QUrl& url, std::filesystem::path folder, std::int64_t limit,
                             std::function<void(Download)> done) {
    queue_.async([this, url, folder = std::move(folder), limit, done = std::move(done)]() mutable {
        auto file =
            std::make_shared<QTemporaryFile>(QString::fromStdString((folder / "vek-download-XXXXXX.zip").string()));
        if (!file->open()) {
            done(Download{std::nullopt, file->errorString().toStdString(), false});
            return;
        }
        auto* reply = network().get(QNetworkRequest(url));
        reply->setReadBufferSize(readAhead);
        auto tooLarge = std::make_shared<bool>(false);
        auto writeFailed = std::make_shared<std::optional<std::string>>();
        // Writes what arrived to the file; false when the download must stop.
        const auto keep = [file, limit, tooLarge, writeFailed](const QByteArray& bytes) {
            if (*tooLarge || *writeFailed) return false;
            if (file->size() + bytes.size() > limit) {
                *tooLarge = true;
                return false;
            }
            if (file->write(bytes) != bytes.size()) {
                *writeFailed = file->errorString().toStdString();
                return false;
            }
            return true;
        };
        QObject::connect(reply, &QNetworkReply::readyRead, queue_.context(), [reply, keep] {
            if (!keep(reply->readAll())) reply->abort();
        });
        QObject::connect(
            reply, &QNetworkReply::finished, queue_.context(),
            [reply, file, tooLarge, writeFailed, keep, done = std::move(done)] {
                reply->deleteLater();
                if (keep(rest(*reply)) && !file->flush()) {
                    *writeFailed = file->errorString().toStdString();
                }
                // A failure to write, or the limit, stopped the transfer
                // before the network could fail it.
                const auto error = *writeFailed ? *writeFailed : *tooLarge ? std::nullopt : networkError(*reply);
                if (*tooLarge || error) {
                    // Gone before anybody hears of the failure.
                    file->remove();
                    done(Download{std::nullopt, error, *tooLarge});
                    return;
                }
                // The caller removes the file once it is done with it; else
                // it goes with the last reference.
                done(Download{std::filesystem::path(file->fileName().toStdString()), std::nullopt, false});
            });
    });
}

}  // namespace morvane
