#pragma once
// Where the application's watchers of the machine's event stream report a
// message they skipped: one line in the application's log, and they go on.

#include <string>

namespace morvane {

void logMalformedEvent(const std::string& description);

}  // namespace morvane
