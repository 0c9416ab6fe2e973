#pragma once
// PNG encoding of an image, and writing it as a file that is replaced as a
// whole (the screenshot mode writes its pictures with it).

#include <QByteArray>
#include <QImage>
#include <filesystem>
#include <optional>
#include <string>

namespace morvane {

// The PNG data; none for a null image or when encoding fails.
std::optional<QByteArray> encodePng(const QImage& image);

// Creates the missing parent folders and writes the bytes; the reason when
// the file could not be written.
[[nodiscard]] std::optional<std::string> writeFile(const QByteArray& bytes, const std::filesystem::path& file);

// The reason when the image could not be encoded or written.
[[nodiscard]] std::optional<std::string> writePng(const QImage& image, const std::filesystem::path& file);

}  // namespace morvane
