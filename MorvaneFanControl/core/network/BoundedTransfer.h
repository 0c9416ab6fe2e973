#pragma once
// One HTTP request whose answer is bounded while it arrives: in size, in how
// long it may stay silent, and in how long it may take as a whole (a fixed
// allowance, stretched by what arrived at a minimum rate). Only uncompressed
// answers are asked for and taken; redirects are either not followed at all
// (the 3xx answer is the answer) or followed only to https, or to http on the
// loopback host of a loopback service. Every way the transfer can fail is
// one of a few kinds that the application words itself; the network's own
// description goes to the log.

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class QNetworkAccessManager;
class QObject;

namespace morvane {

namespace BoundedTransfer {

struct Bounds {
    // The body may not pass this many bytes.
    std::int64_t maxBytes = std::int64_t{1} << 20;
    // A transfer that receives nothing for this long fails.
    std::chrono::milliseconds silence{30'000};
    // The whole transfer ends within this allowance...
    std::chrono::milliseconds allowance{60'000};
    // ...stretched by one second for every this many bytes that arrived; 0:
    // not stretched.
    std::int64_t bytesPerSecond = 0;
    // Follow redirects (to https, or to http on the loopback host of a
    // loopback service); when false a 3xx answer is taken as it comes.
    bool followRedirects = false;
    // The service whose loopback http address may be redirected to.
    QUrl service;
};

enum class Failure {
    none,
    noConnection,  // the server could not be reached
    timeout,       // silent too long, or over the whole allowance
    interrupted,   // the connection broke off, or the answer was malformed
    tooLarge,      // the body passed its bound
    compressed,    // the answer came compressed
    redirect,      // a redirect that is not followed, or too many
    secure,        // the secure connection failed
    stopped,       // the sink refused what arrived
    other,
};

struct Outcome {
    // The HTTP status; 0 when no HTTP answer came.
    int status = 0;
    Failure failure = Failure::none;
    // The network's own words (or the sink's), for the log and diagnostics.
    std::string detail;
};

// Takes each piece of the body as it arrives; false stops the transfer
// (Failure::stopped).
using Sink = std::function<bool(const QByteArray&)>;
using Done = std::function<void(Outcome)>;

// Whether a download or redirect address may be used: https, or http to a
// loopback host when the service itself is http on a loopback host.
bool acceptedTarget(const QUrl& target, const QUrl& service);

// A request to url with the bounds' redirect rule, no compression and the
// silence limit; headers may be added before start.
QNetworkRequest request(const QUrl& url, const Bounds& bounds);

// Sends the request (GET when body is null, else POST) through network; sink
// and done run in context's thread, done exactly once, after which nothing
// of the transfer is left.
void start(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray* body, const Bounds& bounds,
           QObject* context, Sink sink, Done done);

// The application's own words for a failure ("network.…"), in the language
// in force; empty for none.
std::string text(Failure failure);

}  // namespace BoundedTransfer

}  // namespace morvane
