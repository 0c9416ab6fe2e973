#pragma once
// The hashes of signed files already verified, so that a file that did not
// change since it was hashed is not read again when the next peer connects.
//
// An entry is keyed by the file's identity: device, inode, size and the
// modification and change times, and by how many bytes were hashed. Any write,
// truncation, change of mode, owner or times, or a file renamed over it gives a
// new change time, which the writer cannot set back. What is remembered, and
// why it stays as strong as hashing every time:
//   - only files that nobody but root can write (owned by root, no write
//     permission for group or others): a writable shared mapping of a file can
//     change it without a new change time, and only a writer can hold one;
//   - only when the file did not change while it was hashed (the same identity
//     before and after);
//   - only when both times lie at least settleTime before the hash began: a
//     write within the file system's timestamp granularity of the hash could
//     leave the times as they were.
// Bounded: when full it starts again empty.

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace security {

class VerifiedHashes {
public:
    using Time = std::chrono::system_clock::time_point;
    using Duration = std::chrono::system_clock::duration;
    using WallClock = std::function<Time()>;

    static constexpr std::chrono::seconds settleTime{2};
    static constexpr std::size_t defaultCapacity = 4096;

    explicit VerifiedHashes(
        WallClock now = [] { return std::chrono::system_clock::now(); }, std::size_t capacity = defaultCapacity);

    // The wall time now, from the clock given.
    Time now() const { return now_(); }

    // The remembered SHA-256 of the first length bytes of the file as it is now.
    std::optional<std::string> find(const struct stat& file, std::uint64_t length) const;
    // Remembers a hash begun at started, the file's status taken before and
    // after reading it, when the rules above allow.
    void remember(const struct stat& before, const struct stat& after, std::uint64_t length, Time started,
                  const std::string& sha256);

    std::size_t size() const;

    // Lines of text, to carry the entries out of a child process that checked a
    // peer; merge takes them back and ignores lines it cannot read.
    std::string encode() const;
    void merge(std::string_view text);

private:
    using Key = std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::int64_t, std::int64_t, std::uint64_t>;
    static Key keyOf(const struct stat& file, std::uint64_t length);
    void insert(const Key& key, std::string sha256);

    WallClock now_;
    std::size_t capacity_;
    mutable std::mutex mutex_;
    std::map<Key, std::string> hashes_;
};

}  // namespace security
