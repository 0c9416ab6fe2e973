#pragma once
// Resources of the running program's bundle: "X.app/Contents/MacOS/program"
// finds them in "X.app/Contents/Resources". MORVANE_RESOURCES, when set, names
// the resource folder instead (tests point it at the source tree).

#include <filesystem>
#include <optional>
#include <string_view>

namespace Bundle {

std::filesystem::path executablePath();
std::filesystem::path resourcesFolder();

// The resource "name.ext", in subfolder when one is given, if it exists.
std::optional<std::filesystem::path> resource(std::string_view name, std::string_view ext,
                                              std::string_view subfolder = {});

}  // namespace Bundle
