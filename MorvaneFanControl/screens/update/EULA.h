#pragma once
// Opens the licence text in the user's language.
#include <QUrl>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace morvane::EULA {

// Opens a file or link with the user's default application.
using Opener = std::function<void(const QUrl&)>;
// QDesktopServices::openUrl; when nothing opens it, a message says where the
// file (or the link) is.
Opener desktopOpener();

// "EULA/<language>.txt" in the resources, else "EULA.txt" there, else none.
std::optional<std::filesystem::path> file(std::string_view language);

// Opens the licence text for the language in force; nothing when there is none.
void open(const Opener& opener = desktopOpener());

}  // namespace morvane::EULA
