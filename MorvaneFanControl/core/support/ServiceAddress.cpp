/*
 * Chooses and checks the web service address: accepted parses strictly and admits https, or http
 * only to a loopback host; base prefers a usable MORVANE_SERVICE_URL over the built-in default;
 * endpoint appends a path to base.
 */
#include "MorvaneFanControl/core/support/ServiceAddress.h"

#include <QHostAddress>
#include <QtGlobal>
#include <cstdlib>

#ifndef MORVANE_DEFAULT_SERVICE_URL
#define MORVANE_DEFAULT_SERVICE_URL "https://updates.morvane.dev"
#endif

namespace morvane {

namespace ServiceAddress {

namespace {

bool loopback(const QString& host) {
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    // QHostAddress is null for anything that is not a numeric address, so every host name other
    // than localhost counts as remote.
    return !address.isNull() && address.isLoopback();
}

}  // namespace

std::optional<QUrl> accepted(std::string_view text) {
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) {
        return std::nullopt;
    }
    const auto scheme = url.scheme().toLower();
    if (scheme == u"https" || (scheme == u"http" && loopback(url.host()))) return url;
    return std::nullopt;
}

QUrl base() {
    // An unset or empty variable is ignored silently; only a non-empty one that fails the check is
    // warned about.
    if (const char* overridden = std::getenv("MORVANE_SERVICE_URL"); overridden && *overridden) {
        if (auto url = accepted(overridden)) return *url;
        qWarning("MORVANE_SERVICE_URL is not an https address (or http on loopback); using the built-in one");
    }
    // A build configured with an unacceptable address sends nothing at all.
    return accepted(MORVANE_DEFAULT_SERVICE_URL).value_or(QUrl());
}

QUrl endpoint(std::string_view path) {
    auto url = base();
    auto joined = url.path();
    while (joined.endsWith(u'/')) joined.chop(1);
    // Trailing slashes of the base path are chopped first, so base path "/x/" and path "/api" give
    // "/x/api" rather than "/x//api".
    joined += QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    url.setPath(joined);
    return url;
}

}  // namespace ServiceAddress

}  // namespace morvane
