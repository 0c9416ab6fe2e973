/*
 * Opens files without following a final link or blocking, and reads them only through positional
 * pread calls, so the descriptor's own offset is never moved. readAt returns an exact byte range,
 * sha256Prefix streams a prefix through SHA-256, and the three-argument sha256Prefix wraps the
 * plain one with a lookup in VerifiedHashes and a store there, keyed on the file's stat.
 */
#include "platform/security/FileReads.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/security/OpenSSL.h"

namespace security {

FileDescriptor openForReading(const std::filesystem::path& path) {
    int fd;
    do {
        // Without waiting: a FIFO or a device put where a signed file belongs
        // opens at once and is refused as no regular file, instead of blocking
        // until a writer comes.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    // On failure fd is -1 and is handed over as is, so the caller learns of it only through the
    // returned descriptor.
    return FileDescriptor(fd);
}

std::optional<struct stat> statOf(const FileDescriptor& file) {
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0) return std::nullopt;
    return status;
}

namespace {
// Reads up to size bytes at offset, retrying on interruption; -1 on error.
ssize_t readSome(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset) {
    ssize_t count;
    do {
        count = ::pread(fd, into, size, static_cast<off_t>(offset));
    } while (count < 0 && errno == EINTR);
    return count;
}
}  // namespace

std::optional<std::vector<std::uint8_t>> readAt(const FileDescriptor& file, std::uint64_t offset,
                                                std::uint64_t length) {
    std::vector<std::uint8_t> bytes(length);
    std::uint64_t done = 0;
    while (done < length) {
        const ssize_t count = readSome(file.get(), bytes.data() + done, length - done, offset + done);
        // Zero means the end of the file came first: a 100-byte read at offset 50 of a 120-byte
        // file gets 70 bytes, then 0, and fails as short. A length of 0 returns an empty vector
        // without reading.
        if (count <= 0) return std::nullopt;
        done += static_cast<std::uint64_t>(count);
    }
    return bytes;
}

std::optional<std::string> sha256Prefix(const FileDescriptor& file, std::uint64_t length) {
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::array<std::uint8_t, 64 * 1024> buffer{};
    std::uint64_t done = 0;
    while (done < length) {
        // Chunks of at most 64 KiB: a length of 150000 reads 65536, 65536, then 18928 bytes, each
        // from offset done.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - done));
        const ssize_t count = readSome(file.get(), buffer.data(), want, done);
        if (count <= 0) return std::nullopt;
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(count)) != 1) return std::nullopt;
        done += static_cast<std::uint64_t>(count);
    }
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1) return std::nullopt;
    // SHA-256 gives 32 bytes, so 64 hex digits.
    return lowerHex(std::span(digest.data(), size));
}

std::optional<std::string> sha256Prefix(const FileDescriptor& file, std::uint64_t length, VerifiedHashes* hashes) {
    if (!hashes) return sha256Prefix(file, length);
    const auto before = statOf(file);
    if (!before) return std::nullopt;
    if (auto known = hashes->find(*before, length)) return known;
    // The start time and the first stat are both taken before hashing and the second stat after
    // it, and all three go to remember, which decides whether to keep the hash; a failed hash or a
    // failed second stat stores nothing.
    const auto started = hashes->now();
    auto hash = sha256Prefix(file, length);
    const auto after = statOf(file);
    if (hash && after) hashes->remember(*before, *after, length, started, *hash);
    return hash;
}

}  // namespace security
