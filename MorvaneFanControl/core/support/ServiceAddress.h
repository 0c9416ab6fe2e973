#pragma once
// The base address of the maker's web service: a setting of the build,
// overridable by MORVANE_SERVICE_URL. Only https is taken, and plain http on a
// loopback address (the local service of the tests).

#include <QUrl>
#include <optional>
#include <string_view>

namespace morvane {

namespace ServiceAddress {

// The address to use: the override when it is acceptable, else the build's.
QUrl base();
// The base address followed by an absolute path such as "/api/fan-control/telemetry".
QUrl endpoint(std::string_view path);

// The address when it may carry the application's requests: https with a
// host, or http to 127.0.0.0/8, ::1 or "localhost"; no user name or password,
// query or fragment.
std::optional<QUrl> accepted(std::string_view text);

}  // namespace ServiceAddress

}  // namespace morvane
