#pragma once
// Writing a whole file so that a reader sees either the old or the new
// content: written beside the target, flushed, then renamed over it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

namespace AtomicFile {

// Creates the missing parent folders, then writes. None on success, else the
// failure's description.
[[nodiscard]] std::optional<std::string> write(const std::filesystem::path& file, std::string_view bytes);

}  // namespace AtomicFile

}  // namespace morvane
