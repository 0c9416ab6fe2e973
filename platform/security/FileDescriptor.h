#pragma once
// An owned file descriptor and the reads the signature code needs.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace security {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Opens a file for reading without following a final symbolic link.
    static FileDescriptor openForReading(const std::filesystem::path& path);

private:
    int fd_ = -1;
};

// fstat of an open file; none on failure.
std::optional<struct stat> statOf(const FileDescriptor& file);

// Exactly length bytes at offset; none on a short read or an error.
std::optional<std::vector<std::uint8_t>> readAt(const FileDescriptor& file, std::uint64_t offset, std::uint64_t length);

// Lowercase hexadecimal SHA-256 of the first length bytes; none on an error or a short file.
std::optional<std::string> sha256Prefix(const FileDescriptor& file, std::uint64_t length);

}  // namespace security
