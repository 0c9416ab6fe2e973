#pragma once
// Writing a whole file so that a reader sees either the old or the new content:
// written beside the target under a private name, flushed to the disk, then
// renamed over it. A failure leaves the old file as it was. The calls return
// none on success, else what failed; the file's folder must exist.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace files {

// When the new content reaches the disk. `later` still replaces the file whole
// by a rename, so that the file is never seen half-written, but leaves the
// flush to a makeDurable() that follows a row of such writes.
enum class Flush { now, later };

// Replaces whatever the path names (a symbolic link too) with a file of
// exactly mode: the umask has no say.
[[nodiscard]] std::optional<std::string> writeAtomically(const std::filesystem::path& file, std::string_view bytes,
                                                         std::filesystem::perms mode);

// Writes a file of the user's as an editor saves it: through symbolic links to
// the file they lead to, which keeps its mode; a new file gets what the umask
// leaves of rw-rw-rw-. A link is written through only when it and the
// regular file it leads to belong to the user who runs the program (see linkRefusal).
// A write that the file-size limit cuts short fails (EFBIG) and never ends
// the process by SIGXFSZ; what it had written is removed.
[[nodiscard]] std::optional<std::string> updateAtomically(const std::filesystem::path& file, std::string_view bytes,
                                                          Flush flush = Flush::now);

// Why a write through the symbolic link at file would reach what it must not:
// a link of another user on the way (it could lead a root process to any
// system file), something other than a regular file at its end, a file of
// another user, or nothing in a folder of another user. None when file is no
// link or every link and what it leads to belong to the effective user.
[[nodiscard]] std::optional<std::string> linkRefusal(const std::filesystem::path& file);

// Flushes the file (through symbolic links) and the folder that names it to
// the disk: what a row of writes with Flush::later left in memory.
[[nodiscard]] std::optional<std::string> makeDurable(const std::filesystem::path& file);

}  // namespace files
