/*
 * Keeps a bounded, mutex-guarded map from a file's identity (device, inode, size, modification and
 * change times in nanoseconds, plus the hashed length) to the SHA-256 of that file as hex text.
 * remember stores a hash only when the status before and after the read agree, the file is
 * writable only by root, and both times lie settleTime before hashing began. find answers only for
 * a root-only file whose key matches exactly. encode and merge carry entries as space-separated
 * lines, and merge checks each hash's shape again before inserting.
 */
#include "platform/security/VerifiedHashes.h"

#include <sstream>

namespace security {

namespace {

// Folds seconds and nanoseconds into one count so keys compare at full timestamp resolution; for
// example 5 s and 250 ns give 5000000250.
std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t nanoseconds(VerifiedHashes::Time time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// A regular file owned by uid 0 with neither the group nor the other write bit; the owner's write
// bit is allowed because the owner is root.
bool onlyRootWrites(const struct stat& file) {
    return S_ISREG(file.st_mode) && file.st_uid == 0 && (file.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Exactly 64 lowercase hex digits; uppercase or a shorter string fails, so both remember and merge
// reject it.
bool isSha256Hex(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

VerifiedHashes::VerifiedHashes(WallClock now, std::size_t capacity) : now_(std::move(now)), capacity_(capacity) {}

VerifiedHashes::Key VerifiedHashes::keyOf(const struct stat& file, std::uint64_t length) {
    return {static_cast<std::uint64_t>(file.st_dev),
            static_cast<std::uint64_t>(file.st_ino),
            static_cast<std::int64_t>(file.st_size),
            nanoseconds(file.st_mtim),
            nanoseconds(file.st_ctim),
            length};
}

std::optional<std::string> VerifiedHashes::find(const struct stat& file, std::uint64_t length) const {
    // Checked here too because merge inserts entries without seeing the file, so a file others can
    // write is never answered even if a merged key matches it.
    if (!onlyRootWrites(file)) return std::nullopt;
    const std::lock_guard lock(mutex_);
    const auto found = hashes_.find(keyOf(file, length));
    if (found == hashes_.end()) return std::nullopt;
    return found->second;
}

void VerifiedHashes::remember(const struct stat& before, const struct stat& after, std::uint64_t length, Time started,
                              const std::string& sha256) {
    // The key is built from after; comparing it with before's key catches any write, truncation or
    // metadata change during the read.
    const Key key = keyOf(after, length);
    if (!onlyRootWrites(after) || keyOf(before, length) != key || !isSha256Hex(sha256)) return;
    // Example: a hash started at 100.0 s gives settled at 98.0 s, so a file last changed at 98.5 s
    // is not remembered and one changed at 97.9 s is.
    const std::int64_t settled = nanoseconds(started - settleTime);
    if (nanoseconds(after.st_mtim) >= settled || nanoseconds(after.st_ctim) >= settled) return;
    insert(key, sha256);
}

void VerifiedHashes::insert(const Key& key, std::string sha256) {
    const std::lock_guard lock(mutex_);
    // When the map is full and the key is new, every entry is dropped rather than one evicted;
    // replacing an existing key never clears.
    if (hashes_.size() >= capacity_ && !hashes_.count(key)) hashes_.clear();
    hashes_[key] = std::move(sha256);
}

std::size_t VerifiedHashes::size() const {
    const std::lock_guard lock(mutex_);
    return hashes_.size();
}

// One line per entry, the six key fields and then the hash, separated by single spaces, in the
// map's key order.
std::string VerifiedHashes::encode() const {
    const std::lock_guard lock(mutex_);
    std::ostringstream text;
    for (const auto& [key, hash] : hashes_) {
        const auto& [device, inode, size, modified, changed, length] = key;
        text << device << ' ' << inode << ' ' << size << ' ' << modified << ' ' << changed << ' ' << length << ' '
             << hash << '\n';
    }
    return text.str();
}

void VerifiedHashes::merge(std::string_view text) {
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Key key;
        auto& [device, inode, size, modified, changed, length] = key;
        std::string hash, rest;
        // A line with too few fields, a field that does not parse as a number, an extra trailing
        // field or a malformed hash is skipped whole.
        if (!(fields >> device >> inode >> size >> modified >> changed >> length >> hash) || (fields >> rest) ||
            !isSha256Hex(hash))
            continue;
        insert(key, std::move(hash));
    }
}

}  // namespace security
