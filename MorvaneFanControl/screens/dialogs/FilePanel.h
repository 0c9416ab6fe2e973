#pragma once
// The save and open panels, behind a seam: the application shows QFileDialog,
// tests answer with a path or a cancel. A screen that shows panels takes one.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

namespace morvane {

class FilePanel {
public:
    // What a panel asks for.
    struct Request {
        QString title;          // the window's title; the platform's own when empty
        QString suggestedName;  // save panels only
        QString directory;      // where the panel starts; empty for the platform's choice
        QStringList nameFilters;
        bool bundles = false;  // choose an application bundle (a folder ending in ".app")
    };

    virtual ~FilePanel() = default;
    // The location the user confirmed; none when cancelled.
    virtual std::optional<QString> save(QWidget* parent, const Request& request) = 0;
    virtual std::optional<QString> open(QWidget* parent, const Request& request) = 0;

    // A panel's title from the label of what opens it: without its trailing
    // ellipsis ("Choose App…" titles "Choose App").
    static QString titleOf(const QString& label);
};

// Readies a modal dialog as the save or open panel of request asks.
void prepareSave(QFileDialog& dialog, const FilePanel::Request& request);
void prepareOpen(QFileDialog& dialog, const FilePanel::Request& request);

// Modal QFileDialog panels.
std::unique_ptr<FilePanel> makeDialogPanel();

// JSON files only.
QStringList jsonFilters();

}  // namespace morvane
