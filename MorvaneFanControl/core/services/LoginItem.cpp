#include "MorvaneFanControl/core/services/LoginItem.h"

#include <QStandardPaths>
#include <fstream>
#include <system_error>

#include "MorvaneFanControl/core/support/UserFile.h"
#include "Quellis/support/Bundle.h"

namespace morvane {

namespace fs = std::filesystem;

namespace LoginItem {

fs::path entryFile() {
    const auto config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
    return fs::path(config) / "autostart" / "dev.morvane.fancontrol.desktop";
}

std::string execValue(const std::string& program) {
    // Inside double quotes the Exec rules escape " ` $ and \ with a backslash;
    // the string rules of the entry then double every backslash. % is doubled.
    std::string quoted = "\"";
    for (const char c : program) {
        switch (c) {
            case '"':
            case '`':
            case '$':
                quoted += "\\\\";
                quoted += c;
                break;
            case '\\': quoted += "\\\\\\\\"; break;
            case '%': quoted += "%%"; break;
            default: quoted += c;
        }
    }
    return quoted + "\"";
}

std::optional<std::string> set(bool on) { return set(on, Bundle::executablePath()); }

std::optional<std::string> set(bool on, const fs::path& program) {
    const auto file = entryFile();
    if (!on) {
        std::error_code error;
        fs::remove(file, error);
        if (error) return error.message();
        return std::nullopt;
    }
    const auto path = program.string();
    if (path.empty() || !program.is_absolute()) return "The application's own path is unknown";
    for (const char c : path) {
        // A line break would end the Exec line early and let the rest be read as new keys.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "The application's path holds a control character";
    }
    const std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Morvane Fan Control\n"
        "Exec=" +
        execValue(path) +
        "\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    return UserFile::write(file, entry);
}

Status status() {
    std::ifstream in(entryFile());
    if (!in) return Status::notRegistered;
    std::string line;
    while (std::getline(in, line)) {
        // A desktop that hides the entry has turned it off.
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return Status::notRegistered;
    }
    return Status::enabled;
}

}  // namespace LoginItem

}  // namespace morvane
