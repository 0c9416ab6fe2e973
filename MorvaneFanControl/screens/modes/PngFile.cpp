#include "MorvaneFanControl/screens/modes/PngFile.h"

#include <QBuffer>
#include <QByteArray>

#include "MorvaneFanControl/core/support/AtomicFile.h"

namespace morvane {

std::optional<std::string> writePng(const QImage& image, const std::filesystem::path& file) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) return "The image could not be encoded as PNG";
    return AtomicFile::write(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace morvane
