/*
 * Writes each skipped event's description as one warning line through Qt's logging.
 */
#include "MorvaneFanControl/core/support/MalformedEventLog.h"

#include <QtGlobal>

namespace morvane {

void logMalformedEvent(const std::string& description) {
    qWarning("ignored a malformed event from the machine: %s", description.c_str());
}

}  // namespace morvane
