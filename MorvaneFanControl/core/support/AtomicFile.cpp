/*
 * Writes a whole file through QSaveFile, so that the file is replaced only by a complete commit,
 * after creating the missing folders.
 */
#include "MorvaneFanControl/core/support/AtomicFile.h"

#include <QDir>
#include <QSaveFile>

namespace morvane {

namespace AtomicFile {

std::optional<std::string> write(const std::filesystem::path& file, std::string_view bytes) {
    const auto path = QString::fromStdString(file.string());
    const auto folder = QString::fromStdString(file.parent_path().string());
    if (!QDir().mkpath(folder)) return "Could not create the folder " + file.parent_path().string();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return out.errorString().toStdString();
    if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        auto message = out.errorString().toStdString();
        // A short write is cancelled, so the file keeps its old contents.
        out.cancelWriting();
        return message;
    }
    if (!out.commit()) return out.errorString().toStdString();
    return std::nullopt;
}

}  // namespace AtomicFile

}  // namespace morvane
