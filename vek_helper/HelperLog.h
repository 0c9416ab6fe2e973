#pragma once
// The helper's log: one line per message on standard error, each made of the
// UTC time stamp, a blank and the message ("2026-03-01T12:00:05Z start: ...").
// Where standard error goes is the job description's business.

#include <functional>
#include <string>
#include <string_view>

#include "Quellis/support/Date.h"

namespace vek {

// Where the fan controller and the service send their log lines; tests record them.
using HelperLogSink = std::function<void(std::string_view message)>;

// The line for one message at a time, with its line feed.
std::string helperLogLine(Date date, std::string_view message);

// Writes the line for the message, stamped now, to standard error in one write.
void helperLog(std::string_view message);

}  // namespace vek
