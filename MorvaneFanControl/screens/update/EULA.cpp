#include "MorvaneFanControl/screens/update/EULA.h"

#include <QDesktopServices>
#include <QString>

#include "Quellis/l10n/L10n.h"
#include "Quellis/support/Bundle.h"

namespace morvane::EULA {

Opener desktopOpener() {
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

std::optional<std::filesystem::path> file(std::string_view language) {
    if (auto own = Bundle::resource(language, "txt", "EULA")) return own;
    return Bundle::resource("EULA", "txt");
}

void open(const Opener& opener) {
    if (auto path = file(L10n::current())) opener(QUrl::fromLocalFile(QString::fromStdString(path->string())));
}

}  // namespace morvane::EULA
