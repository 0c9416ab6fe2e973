#include "MorvaneFanControl/screens/update/EULA.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QString>
#include <cstdio>

#include "Quellis/l10n/L10n.h"
#include "Quellis/support/Bundle.h"

namespace morvane::EULA {

Opener desktopOpener() {
    return [](const QUrl& url) {
        if (QDesktopServices::openUrl(url)) return;
        // Nothing here opens it: say where it is, to be opened another way.
        const QString place = url.isLocalFile() ? url.toLocalFile() : url.toString();
        std::fprintf(stderr, "MorvaneFanControl: nothing opens %s\n", place.toLocal8Bit().constData());
        auto* box = new QMessageBox(
            QMessageBox::Information, QString(),
            QString::fromStdString(L10n::text("open.nothingOpens", {{"place", place.toStdString()}})), QMessageBox::Ok);
        box->setObjectName("open.nothingOpens");
        // A file name is shown as it is, never read as markup.
        box->setTextFormat(Qt::PlainText);
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
}

std::optional<std::filesystem::path> file(std::string_view language) {
    if (auto own = Bundle::resource(language, "txt", "EULA")) return own;
    return Bundle::resource("EULA", "txt");
}

void open(const Opener& opener) {
    if (auto path = file(L10n::current())) opener(QUrl::fromLocalFile(QString::fromStdString(path->string())));
}

}  // namespace morvane::EULA
