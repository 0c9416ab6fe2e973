/*
 * Returns the user's writable generic data folder and home folder from Qt, as filesystem paths.
 */
#include "MorvaneFanControl/core/UserFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace UserFolders {

std::filesystem::path applicationSupport() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
}

std::filesystem::path home() { return QDir::homePath().toStdString(); }

}  // namespace UserFolders
