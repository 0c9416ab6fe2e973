#pragma once
// Writing a whole file of the application so that a reader sees either the old
// or the new content (the system's atomic write), creating its folder first.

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
