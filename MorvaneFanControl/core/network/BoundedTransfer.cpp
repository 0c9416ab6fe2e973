/*
 * Runs one bounded HTTP request through a Transfer shared by the reply's signal handlers, which
 * start connects with context as receiver so they run in its thread. Each read passes through
 * take, which counts bytes against the bound and feeds the sink. halt keeps the first failure and
 * aborts the reply, and Qt then reports finished. finish takes the last bytes and chooses the
 * failure kind, the transfer's own stop first and otherwise Qt's error classified. It then logs
 * the failure and hands the outcome to done once.
 */
#include "MorvaneFanControl/core/network/BoundedTransfer.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QtGlobal>
#include <memory>

#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace BoundedTransfer {

namespace {

// How much the network reads ahead of the sink.
constexpr qint64 readAhead = 256 * 1024;
constexpr int maximumRedirects = 5;

// Only the name localhost or a literal loopback address counts; other host names are not resolved.
bool loopback(const QString& host) {
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

int statusOf(const QNetworkReply& reply) {
    const auto status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

// The kind of a failure that Qt reported. The errors Qt derives from an HTTP
// status (content, server and authentication errors) are answers, not failures.
Failure classify(QNetworkReply::NetworkError error, int status) {
    using E = QNetworkReply::NetworkError;
    switch (error) {
        case E::NoError: return Failure::none;
        case E::ConnectionRefusedError:
        case E::HostNotFoundError:
        case E::NetworkSessionFailedError:
        case E::TemporaryNetworkFailureError:
        case E::BackgroundRequestNotAllowedError:
        case E::ProxyConnectionRefusedError:
        case E::ProxyNotFoundError: return Failure::noConnection;
        // Qt's own silence limit cancels the request.
        case E::OperationCanceledError:
        case E::TimeoutError:
        case E::ProxyTimeoutError: return Failure::timeout;
        case E::RemoteHostClosedError:
        case E::UnknownNetworkError:
        case E::ProxyConnectionClosedError:
        case E::ProtocolFailure: return Failure::interrupted;
        case E::SslHandshakeFailedError: return Failure::secure;
        case E::TooManyRedirectsError:
        case E::InsecureRedirectError: return Failure::redirect;
        // Errors that Qt derives from an HTTP status, such as a 404, are no failure when a status
        // came; without one they count as other.
        default: return status != 0 ? Failure::none : Failure::other;
    }
}

// Where the request goes, without its query (which may carry the install id).
QString shown(const QUrl& url) { return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString(); }

// Kept alive by the lambdas that start connects; it goes once the reply, and the deadline timer
// the reply owns, are deleted.
struct Transfer {
    QNetworkReply* reply = nullptr;
    Bounds bounds;
    Sink sink;
    Done done;
    std::int64_t received = 0;
    Failure stop = Failure::none;
    std::string detail;
    QElapsedTimer clock;
    QTimer* deadline = nullptr;
    bool finished = false;

    void halt(Failure why, std::string words) {
        // Only the first reason counts, and nothing is aborted after finish.
        if (stop != Failure::none || finished) return;
        stop = why;
        detail = std::move(words);
        reply->abort();
    }

    // Takes what arrived; false once the transfer stops.
    bool take(const QByteArray& bytes) {
        if (stop != Failure::none) return false;
        if (bytes.isEmpty()) return true;
        // Checked before counting: with maxBytes 1048576 and 1048000 bytes received, a 1000-byte
        // piece halts as tooLarge and never reaches the sink.
        if (received + bytes.size() > bounds.maxBytes) {
            halt(Failure::tooLarge, "answer larger than " + std::to_string(bounds.maxBytes) + " bytes");
            return false;
        }
        received += bytes.size();
        if (!sink || sink(bytes)) return true;
        halt(Failure::stopped, "the answer could not be kept");
        return false;
    }

    // The moment the whole transfer must have ended, in ms since it started.
    qint64 due() const {
        // With an allowance of 60000 ms, bytesPerSecond 100000 and 250000 bytes received, due is
        // 60000 + 2500 = 62500 ms.
        qint64 due = bounds.allowance.count();
        if (bounds.bytesPerSecond > 0) due += received * 1000 / bounds.bytesPerSecond;
        return due;
    }

    // Runs at start and on each timeout: it recomputes due with the bytes received since, rearms
    // for the time left, and halts only once the elapsed time reaches due.
    void armDeadline() {
        const qint64 left = due() - clock.elapsed();
        if (left <= 0) {
            halt(Failure::timeout, "no end within " + std::to_string(due()) + " ms");
            return;
        }
        // Capped at 2^30 ms so that the delay fits QTimer's int.
        deadline->start(static_cast<int>(std::min<qint64>(left, 1 << 30)));
    }

    void checkEncoding() {
        // Any coding other than identity, compared trimmed and in lower case, halts the transfer;
        // at most 40 bytes of the header are quoted.
        const auto encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (!encoding.isEmpty() && encoding != "identity") {
            halt(Failure::compressed, "compressed answer (" + encoding.left(40).toStdString() + ")");
        }
    }

    void finish() {
        if (finished) return;
        // Bytes left after the last readyRead still pass the bound and the sink, unless the
        // transfer has already stopped.
        if (stop == Failure::none && reply->isOpen()) take(reply->readAll());
        finished = true;
        deadline->stop();
        Outcome outcome;
        outcome.status = statusOf(*reply);
        outcome.failure = stop != Failure::none ? stop : classify(reply->error(), outcome.status);
        // A redirect that Qt itself would not follow (to another scheme) is
        // refused as well, when redirects are followed at all.
        if (outcome.failure == Failure::none && bounds.followRedirects && outcome.status >= 300 &&
            outcome.status < 400 && reply->hasRawHeader("Location")) {
            stop = Failure::redirect;
            detail = "redirect to " + reply->rawHeader("Location").left(200).toStdString() + " refused";
            outcome.failure = stop;
        }
        // The detail is the transfer's own words when it stopped itself, Qt's error text for a
        // failure Qt reported, and empty otherwise.
        outcome.detail = stop != Failure::none              ? detail
                         : outcome.failure != Failure::none ? reply->errorString().toStdString()
                                                            : std::string();
        if (outcome.failure != Failure::none) {
            qWarning("network: %s: %s", qUtf8Printable(shown(reply->request().url())), outcome.detail.c_str());
        }
        reply->deleteLater();
        // done is moved out and the sink cleared, so that their captures do not stay with the
        // Transfer after the call.
        auto callback = std::move(done);
        sink = nullptr;
        if (callback) callback(std::move(outcome));
    }
};

}  // namespace

bool acceptedTarget(const QUrl& target, const QUrl& service) {
    if (!target.isValid() || target.host().isEmpty() || !target.userInfo().isEmpty()) return false;
    const auto scheme = target.scheme().toLower();
    if (scheme == u"https") return true;
    return scheme == u"http" && loopback(target.host()) && service.scheme().toLower() == u"http" &&
           loopback(service.host());
}

QNetworkRequest request(const QUrl& url, const Bounds& bounds) {
    QNetworkRequest request(url);
    // Set by hand, the header also keeps Qt from inflating what comes.
    request.setRawHeader("Accept-Encoding", "identity");
    // UserVerifiedRedirectPolicy makes Qt wait for redirectAllowed from the handler in start;
    // ManualRedirectPolicy leaves a 3xx as the answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, bounds.followRedirects
                                                                       ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                                       : QNetworkRequest::ManualRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    // Never answered from the cache, so every answer passes the bounds.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Qt's transfer timeout restarts whenever data arrives, so it bounds only silence; armDeadline
    // bounds the whole transfer.
    request.setTransferTimeout(static_cast<int>(bounds.silence.count()));
    return request;
}

void start(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray* body, const Bounds& bounds,
           QObject* context, Sink sink, Done done) {
    auto transfer = std::make_shared<Transfer>();
    transfer->bounds = bounds;
    transfer->sink = std::move(sink);
    transfer->done = std::move(done);
    transfer->clock.start();
    QNetworkReply* reply = body ? network.post(request, *body) : network.get(request);
    transfer->reply = reply;
    // Keeps Qt from buffering far ahead of what readyRead hands to take.
    reply->setReadBufferSize(readAhead);
    transfer->deadline = new QTimer(reply);
    transfer->deadline->setSingleShot(true);
    transfer->deadline->setTimerType(Qt::CoarseTimer);
    // With context as receiver, the handlers run in its thread and are disconnected if it is
    // destroyed.
    QObject::connect(transfer->deadline, &QTimer::timeout, context, [transfer] { transfer->armDeadline(); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [transfer] { transfer->checkEncoding(); });
    QObject::connect(reply, &QNetworkReply::redirected, context, [transfer](const QUrl& url) {
        // The Location may be relative, so it is resolved against the current address before the
        // check.
        const QUrl target = transfer->reply->url().resolved(url);
        if (transfer->bounds.followRedirects && acceptedTarget(target, transfer->bounds.service)) {
            emit transfer->reply->redirectAllowed();
            return;
        }
        transfer->halt(Failure::redirect, "redirect to " + shown(target).toStdString() + " refused");
    });
    QObject::connect(reply, &QNetworkReply::readyRead, context,
                     [transfer] { transfer->take(transfer->reply->readAll()); });
    QObject::connect(reply, &QNetworkReply::finished, context, [transfer] { transfer->finish(); });
    // Arms the whole-transfer limit at once; with the defaults it first fires after 60000 ms.
    transfer->armDeadline();
}

// stopped and other share the generic text; none gives an empty text.
std::string text(Failure failure) {
    switch (failure) {
        case Failure::none: return {};
        case Failure::noConnection: return L10n::text("network.noConnection");
        case Failure::timeout: return L10n::text("network.timeout");
        case Failure::interrupted: return L10n::text("network.interrupted");
        case Failure::tooLarge: return L10n::text("network.tooLarge");
        case Failure::compressed: return L10n::text("network.compressed");
        case Failure::redirect: return L10n::text("network.redirect");
        case Failure::secure: return L10n::text("network.secure");
        case Failure::stopped:
        case Failure::other: break;
    }
    return L10n::text("network.failed");
}

}  // namespace BoundedTransfer

}  // namespace morvane
