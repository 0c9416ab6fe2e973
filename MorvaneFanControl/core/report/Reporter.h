#pragma once
// Problem reports: the body sent to the maker's web service, the diagnostics
// that may go with it, the tail of the helper's log, and the readable form of
// a JSON value that the report sheet previews. Functions only; nothing is
// kept between calls but the report address, made once per process.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MorvaneFanControl/core/report/ReportCategory.h"
#include "MorvaneFanControl/core/report/ReportContext.h"
#include "MorvaneFanControl/core/report/ReportError.h"
#include "MorvaneFanControl/core/report/ReportInputs.h"
#include "platform/json/Json.h"

class QNetworkAccessManager;

namespace morvane {

class AppModel;

namespace Reporter {

constexpr std::string_view path = "/api/fan-control/report";
constexpr std::chrono::milliseconds timeout{30'000};
// The whole answer arrives within this.
constexpr std::chrono::milliseconds deadline{60'000};
// An answer larger than this is no answer of the service's.
constexpr std::int64_t answerLimit = 64 * 1024;
// A message (and an e-mail address) longer than this is cut, with "…".
constexpr std::size_t messageLimit = 64 * 1024;
constexpr std::size_t emailLimit = 320;
// Diagnostics whose JSON is larger than this are not sent: the report is invalid.
constexpr std::size_t diagnosticsLimit = 1 << 20;
// How much of the end of the helper log is read at most.
constexpr std::size_t helperLogWindow = 64 * 1024;
constexpr std::size_t helperLogLines = 40;

using Completion = std::function<void(SendResult)>;

// The service's base address and the report path; made on first use and
// kept for the life of the process.
const QUrl& address();
// The process-wide network session of the reports, made on first use on the
// main thread.
QNetworkAccessManager& session();

// Sends one report; returns at once. The model's install id is read now; the
// completion runs later on the main thread with the id or the failure. The
// send goes on when its caller is gone; a success records one "report" event.
void send(Category category, std::string_view message, std::string_view email, std::optional<Json> diagnostics,
          const AppModel& model, Completion completion, const Context& context = {});
void send(Category category, std::string_view message, std::string_view email, std::optional<Json> diagnostics,
          const std::string& installID, Completion completion, const Context& context = {});

// The request body: twelve keys, the message and e-mail trimmed and cut at
// their limits.
Json body(Category category, std::string_view message, std::string_view email, const std::optional<Json>& diagnostics,
          const std::string& installID, const Context& context = {});
// How the service's answer ends a send: status 0 for no HTTP answer.
SendResult outcome(int status, std::string_view answer);

// The diagnostics object for the model's current state. Main thread.
Json diagnostics(const AppModel& model, const Context& context = {});
Json diagnostics(const ReportInputs& inputs, const Context& context = {});

// The last non-empty lines of the helper log, oldest first; none when the log
// cannot be read or is not UTF-8. Reads at most the log's last
// helperLogWindow bytes, so a log that grew for years costs no more than a
// short one; a line cut by that window's start is left out.
std::optional<std::vector<std::string>> helperLogTail(std::size_t lines, const Context& context = {});
std::optional<std::vector<std::string>> helperLogTail(std::size_t lines, const std::filesystem::path& file);

// Pretty-printed JSON with sorted keys; "{}" when the value is not a top-level
// array or object of texts, finite numbers, Booleans and null.
std::string pretty(const Json& value);

// White space and line breaks removed at both ends.
std::string trimmed(std::string_view text);

}  // namespace Reporter

}  // namespace morvane
