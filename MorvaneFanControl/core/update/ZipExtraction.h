#pragma once
// Unpacking a zip archive into a folder with libarchive. Nothing is written
// outside the folder: absolute names, ".." and writing through links are
// refused, and so are links (symbolic or hard) that lead outside it. Modes are
// kept. A refused entry stops the unpacking.

#include <filesystem>
#include <optional>
#include <string>

namespace morvane::ZipExtraction {

struct Result {
    // Unpacking could not begin: no unpacker, or no folder to unpack into.
    std::optional<std::string> openError;
    // The content was refused: no zip archive, or unpacking stopped at an
    // entry (libarchive's words, or the refused name). The folder is emptied.
    std::optional<std::string> entryError;
};

// The folder must exist; it is taken by its canonical path.
Result extract(const std::filesystem::path& archive, const std::filesystem::path& folder);

}  // namespace morvane::ZipExtraction
