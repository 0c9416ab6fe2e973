#pragma once
// The reads of files that the signature code needs.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/FileDescriptor.h"
#include "platform/security/VerifiedHashes.h"

namespace security {

using posix::FileDescriptor;

// Opens a file for reading without following a final symbolic link and without
// waiting (a FIFO opens at once); the caller checks that it is a regular file.
FileDescriptor openForReading(const std::filesystem::path& path);

// fstat of an open file; none on failure.
std::optional<struct stat> statOf(const FileDescriptor& file);

// Exactly length bytes at offset; none on a short read or an error.
std::optional<std::vector<std::uint8_t>> readAt(const FileDescriptor& file, std::uint64_t offset, std::uint64_t length);

// Lowercase hexadecimal SHA-256 of the first length bytes; none on an error or a short file.
std::optional<std::string> sha256Prefix(const FileDescriptor& file, std::uint64_t length);
// The same, taken from hashes when the file has not changed since it was last
// hashed there, and remembered there when it may be; hashes may be null.
std::optional<std::string> sha256Prefix(const FileDescriptor& file, std::uint64_t length, VerifiedHashes* hashes);

}  // namespace security
