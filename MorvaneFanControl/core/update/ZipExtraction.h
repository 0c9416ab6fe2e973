#pragma once
// Unpacking a zip archive into a folder with libarchive. Nothing is written
// outside the folder: absolute names, ".." and writing through links are
// refused, and so are links (symbolic or hard) that lead outside it. Modes are
// kept. A refused entry stops the unpacking, and so does an archive that holds
// more entries or unpacks to more bytes than its bounds allow.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace morvane::ZipExtraction {

struct Bounds {
    // The bytes of all unpacked files together: twice the largest download.
    std::int64_t bytes = std::int64_t{1} << 30;
    // Entries of every kind: files, folders and links.
    std::int64_t entries = 20'000;
};

struct Result {
    // Unpacking could not begin: no unpacker, or no folder to unpack into.
    std::optional<std::string> openError;
    // The content was refused: no zip archive, or unpacking stopped at an
    // entry (libarchive's words, or the refused name), or at a bound. The
    // folder is emptied.
    std::optional<std::string> entryError;
};

// The folder must exist; it is taken by its canonical path.
Result extract(const std::filesystem::path& archive, const std::filesystem::path& folder, const Bounds& bounds = {});

}  // namespace morvane::ZipExtraction
