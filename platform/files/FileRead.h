#pragma once
// Reading a whole file that outside hands may have put there (settings,
// defaults, an import): only a regular file, only up to a bound, and never
// waiting on the file (a FIFO, a device) to be opened or read.

#include <cstddef>
#include <filesystem>
#include <string>

namespace files {

struct FileRead {
    enum class Problem { none, missing, directory, special, tooLarge, unreadable };
    Problem problem = Problem::none;
    std::string bytes;  // the whole file when problem is none
    // What was wrong, as a phrase that follows the file's name: "is a directory",
    // "is not a regular file", "is larger than N bytes", "cannot be read: ...".
    std::string why;

    bool ok() const { return problem == Problem::none; }
};

// The file's bytes when it is a regular file (a symbolic link leads to its
// target) of at most maxBytes.
FileRead readRegular(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace files
