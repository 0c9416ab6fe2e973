#pragma once
// Writing a whole file so that a reader sees either the old or the new content:
// written beside the target under a private name, flushed to the disk, then
// renamed over it. A failure leaves the old file as it was.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace files {

// None on success, else what failed. The file gets mode (before the umask has
// no say: it is set explicitly); its folder must exist.
[[nodiscard]] std::optional<std::string> writeAtomically(
    const std::filesystem::path& file, std::string_view bytes,
    std::filesystem::perms mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);

}  // namespace files
