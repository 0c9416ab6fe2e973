#pragma once
// Resources of the running program's bundle: "X.app/Contents/MacOS/program"
// finds them in "X.app/Contents/Resources". MORVANE_RESOURCES, when set, names
// the resource folder instead (tests point it at the source tree), except for
// ownResource: what runs as root comes only from the program's own bundle.

#include <filesystem>
#include <optional>
#include <string_view>

namespace Bundle {

std::filesystem::path executablePath();
std::filesystem::path resourcesFolder();
// The Resources folder of the running program's bundle, whatever the environment says.
std::filesystem::path ownResourcesFolder();

// The resource "name.ext", in subfolder when one is given, if it exists.
std::optional<std::filesystem::path> resource(std::string_view name, std::string_view ext,
                                              std::string_view subfolder = {});
// The resource "name.ext" of the program's own bundle, if it exists; the
// environment cannot point it elsewhere.
std::optional<std::filesystem::path> ownResource(std::string_view name, std::string_view ext);

}  // namespace Bundle
