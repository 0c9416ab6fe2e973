/*
 * Asks Qt for the writable generic data location and the home path, converting each to a
 * filesystem path.
 */
#include "MorvaneFanControl/core/support/UserFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace morvane {

namespace UserFolders {

std::filesystem::path applicationSupport() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
}

std::filesystem::path home() { return QDir::homePath().toStdString(); }

}  // namespace UserFolders

}  // namespace morvane
