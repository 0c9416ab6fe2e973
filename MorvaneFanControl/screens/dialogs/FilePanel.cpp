/*
 * Implements the file panel seam with modal QFileDialogs. prepareSave and prepareOpen set a dialog
 * up from a Request, and the private panel runs it and turns its outcome into an optional path. A
 * cancelled dialog, an empty selection, or an open for a bundle whose chosen folder does not end
 * in ".app" all come back as none.
 */
#include "MorvaneFanControl/screens/dialogs/FilePanel.h"

#include <QFileDialog>

namespace morvane {

namespace {

class DialogPanel final : public FilePanel {
public:
    std::optional<QString> save(QWidget* parent, const Request& request) override {
        QFileDialog dialog(parent);
        prepareSave(dialog, request);
        return run(dialog);
    }

    std::optional<QString> open(QWidget* parent, const Request& request) override {
        QFileDialog dialog(parent);
        prepareOpen(dialog, request);
        auto chosen = run(dialog);
        // With bundles the dialog accepts any folder, so a folder not named like an application
        // bundle is treated as a cancel.
        if (chosen && request.bundles && !chosen->endsWith(".app")) return std::nullopt;
        return chosen;
    }

private:
    static std::optional<QString> run(QFileDialog& dialog) {
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty()) return std::nullopt;
        // Only the first selected path is given; the modes set here pick a single file or folder.
        return files.front();
    }
};

// After the modes: a file mode sets the dialog's own title ("Find Directory").
void title(QFileDialog& dialog, const FilePanel::Request& request) {
    if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
}

}  // namespace

void prepareSave(QFileDialog& dialog, const FilePanel::Request& request) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.nameFilters);
    // A name typed without a suffix gets ".json" added by the dialog.
    dialog.setDefaultSuffix("json");
    if (!request.directory.isEmpty()) dialog.setDirectory(request.directory);
    dialog.selectFile(request.suggestedName);
    title(dialog, request);
}

void prepareOpen(QFileDialog& dialog, const FilePanel::Request& request) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (request.bundles) {
        // A bundle is a folder here: pick one whose name ends in ".app".
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(request.nameFilters);
    }
    if (!request.directory.isEmpty()) dialog.setDirectory(request.directory);
    title(dialog, request);
}

QString FilePanel::titleOf(const QString& label) {
    // Both ellipsis forms are tried in turn, with trimming before and after, so "Save As ..."
    // becomes "Save As".
    QString title = label.trimmed();
    for (const QString& ellipsis : {QStringLiteral("\u2026"), QStringLiteral("...")})
        if (title.endsWith(ellipsis)) title.chop(ellipsis.size());
    return title.trimmed();
}

std::unique_ptr<FilePanel> makeDialogPanel() { return std::make_unique<DialogPanel>(); }

QStringList jsonFilters() { return {QStringLiteral("JSON (*.json)")}; }

}  // namespace morvane
