#pragma once
// Writes an image as a PNG file, replacing the file as a whole (the screenshot
// mode writes its pictures with it).

#include <QImage>
#include <filesystem>
#include <optional>
#include <string>

namespace morvane {

// The reason when the file could not be written.
[[nodiscard]] std::optional<std::string> writePng(const QImage& image, const std::filesystem::path& file);

}  // namespace morvane
