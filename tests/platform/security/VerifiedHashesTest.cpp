// Which verified hashes are remembered and found again: only of files that
// nobody but root can write, that did not change while they were hashed and
// whose times had settled before the hash began.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/security/VerifiedHashes.h"

namespace {

using security::VerifiedHashes;
using namespace std::chrono_literals;

const std::string digest(64, 'a');
// The file's times and every hash start time below are counted from this moment.
const VerifiedHashes::Time written{std::chrono::seconds(1'700'000'000)};

// A root-owned file of mode 0644, last changed at written.
struct stat file() {
    // The status is zero-initialised, so the owner is uid 0 and neither time has nanoseconds;
    // device 7, inode 42 and size 4 identify the file.
    struct stat status {};
    status.st_mode = S_IFREG | 0644;
    status.st_dev = 7;
    status.st_ino = 42;
    status.st_size = 4;
    status.st_mtim.tv_sec = std::chrono::system_clock::to_time_t(written);
    // ctime matches mtime, so the hash start times below are measured against a single moment.
    status.st_ctim = status.st_mtim;
    return status;
}

TEST(VerifiedHashes, RemembersOnlySettledFilesThatOnlyRootCanWrite) {
    struct Case {
        const char* name;
        void (*change)(struct stat&);  // the status after the hash
        // How long after written the hashing began. 3 s passes the settle check and 1 s does not,
        // so the settle time is over 1 s and at most 3 s.
        VerifiedHashes::Duration startedAfterWrite;
        bool remembered;
    };
    const Case cases[] = {
        {"settled", [](struct stat&) {}, 3s, true},
        {"hashed within the settle time", [](struct stat&) {}, 1s, false},
        {"group may write", [](struct stat& s) { s.st_mode |= S_IWGRP; }, 3s, false},
        {"others may write", [](struct stat& s) { s.st_mode |= S_IWOTH; }, 3s, false},
        {"owned by a user", [](struct stat& s) { s.st_uid = 1000; }, 3s, false},
        {"not a regular file", [](struct stat& s) { s.st_mode = S_IFDIR | 0755; }, 3s, false},
        {"changed while hashed", [](struct stat& s) { s.st_ctim.tv_nsec += 1; }, 3s, false},
    };
    for (const auto& c : cases) {
        VerifiedHashes hashes;
        struct stat after = file();
        c.change(after);
        // remember gets the status before and after hashing, the hashed length, the start time and
        // the digest. Anything it refuses leaves the set empty.
        hashes.remember(file(), after, 4, written + c.startedAfterWrite, digest);
        EXPECT_EQ(hashes.size(), c.remembered ? 1u : 0u) << c.name;
        EXPECT_EQ(hashes.find(after, 4), c.remembered ? std::optional(digest) : std::nullopt) << c.name;
    }
}

TEST(VerifiedHashes, AnyChangeOfIdentityOrLengthFindsNothing) {
    VerifiedHashes hashes;
    hashes.remember(file(), file(), 4, written + 3s, digest);
    ASSERT_EQ(hashes.find(file(), 4), digest);
    EXPECT_EQ(hashes.find(file(), 3), std::nullopt) << "another length hashed";
    // Each lambda alters one field that identifies the file: ctime nanoseconds, mtime, inode,
    // device, size or mode. The unary plus turns each capture-less lambda into a plain function
    // pointer, so the list has one element type.
    for (auto change : {+[](struct stat& s) { s.st_ctim.tv_nsec += 1; }, +[](struct stat& s) { s.st_mtim.tv_sec -= 1; },
                        +[](struct stat& s) { s.st_ino += 1; }, +[](struct stat& s) { s.st_dev += 1; },
                        +[](struct stat& s) { s.st_size += 1; }, +[](struct stat& s) { s.st_mode |= S_IWOTH; }}) {
        struct stat changed = file();
        change(changed);
        EXPECT_EQ(hashes.find(changed, 4), std::nullopt);
    }
}

TEST(VerifiedHashes, EntriesTravelAsTextAndBadLinesAreIgnored) {
    VerifiedHashes hashes;
    hashes.remember(file(), file(), 4, written + 3s, digest);
    VerifiedHashes copy;
    // After the encoded entry come a line with a non-hex digest, a short line, an empty line, and
    // a line with an extra field. size stays 1, so none of these adds a second entry.
    copy.merge(hashes.encode() + "1 2 3 4 5 6 nothex\n1 2 3\n\n7 42 4 0 0 4 " + digest + " more\n");
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy.find(file(), 4), digest);
}

TEST(VerifiedHashes, AFullSetStartsAgainEmpty) {
    // The clock is fixed at written and the set holds at most 2 entries. The third remember finds
    // it full, so it empties the set and keeps only the new entry, leaving a size of 1.
    VerifiedHashes hashes([] { return written; }, 2);
    for (ino_t inode = 1; inode <= 3; ++inode) {
        struct stat status = file();
        status.st_ino = inode;
        hashes.remember(status, status, 4, written + 3s, digest);
    }
    EXPECT_EQ(hashes.size(), 1u);
}

}  // namespace
