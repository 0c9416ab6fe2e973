/*
 * Encodes an image to PNG in memory through a QBuffer and writes the bytes with UserFile::write;
 * each writing function returns none on success and a reason otherwise.
 */
#include "MorvaneFanControl/screens/modes/PngFile.h"

#include <QBuffer>

#include "MorvaneFanControl/core/support/UserFile.h"

namespace morvane {

std::optional<QByteArray> encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) return std::nullopt;
    return bytes;
}

std::optional<std::string> writeFile(const QByteArray& bytes, const std::filesystem::path& file) {
    return UserFile::write(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::optional<std::string> writePng(const QImage& image, const std::filesystem::path& file) {
    const auto bytes = encodePng(image);
    // Encoding failures get this fixed reason, while write failures pass on the reason from
    // UserFile::write.
    if (!bytes) return "The image could not be encoded as PNG";
    return writeFile(*bytes, file);
}

}  // namespace morvane
