#include "MorvaneFanControl/core/update/UpdateSession.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <memory>

namespace morvane {

namespace {

// The HTTP status of a finished reply; 0 when no HTTP answer came.
int statusOf(const QNetworkReply& reply) {
    const auto status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

// An error worth reporting: the request failed before any HTTP answer. An
// answer with an error status is an answer, not a failure of the request.
std::optional<std::string> networkError(const QNetworkReply& reply) {
    if (reply.error() == QNetworkReply::NoError || statusOf(reply) != 0) return std::nullopt;
    return reply.errorString().toStdString();
}

}  // namespace

UpdateSession::UpdateSession() = default;
UpdateSession::~UpdateSession() = default;

QNetworkAccessManager& UpdateSession::network() {
    if (!network_) network_ = new QNetworkAccessManager(queue_.context());
    return *network_;
}

void UpdateSession::get(const QUrl& url, std::function<void(Response)> done) {
    queue_.async([this, url, done = std::move(done)]() mutable {
        auto* reply = network().get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, queue_.context(), [reply, done = std::move(done)] {
            reply->deleteLater();
            done(Response{statusOf(*reply), reply->readAll(), networkError(*reply)});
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
        auto tooLarge = std::make_shared<bool>(false);
        auto writeFailed = std::make_shared<std::optional<std::string>>();
        QObject::connect(reply, &QNetworkReply::readyRead, queue_.context(),
                         [reply, file, limit, tooLarge, writeFailed] {
                             if (*tooLarge || *writeFailed) return;
                             const auto bytes = reply->readAll();
                             if (file->size() + bytes.size() > limit) {
                                 *tooLarge = true;
                                 reply->abort();
                                 return;
                             }
                             if (file->write(bytes) != bytes.size()) {
                                 *writeFailed = file->errorString().toStdString();
                                 reply->abort();
                             }
                         });
        QObject::connect(
            reply, &QNetworkReply::finished, queue_.context(),
            [reply, file, limit, tooLarge, writeFailed, done = std::move(done)] {
                reply->deleteLater();
                if (!*tooLarge && !*writeFailed) {
                    const auto rest = reply->readAll();
                    if (file->size() + rest.size() > limit) {
                        *tooLarge = true;
                    } else if (file->write(rest) != rest.size() || !file->flush()) {
                        *writeFailed = file->errorString().toStdString();
                    }
                }
                if (*tooLarge) {
                    done(Download{std::nullopt, std::nullopt, true});
                } else if (*writeFailed) {
                    done(Download{std::nullopt, *writeFailed, false});
                } else if (auto error = networkError(*reply)) {
                    done(Download{std::nullopt, std::move(error), false});
                } else {
                    done(Download{std::filesystem::path(file->fileName().toStdString()), std::nullopt, false});
                }
                // The file goes with the last reference, once the completion returned.
            });
    });
}

}  // namespace morvane
