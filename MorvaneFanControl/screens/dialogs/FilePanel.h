#pragma once
// The save and open panels, behind a seam: the application shows QFileDialog,
// tests answer with a path or a cancel. A screen that shows panels takes one.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace morvane {

class FilePanel {
public:
    // What a panel asks for.
    struct Request {
        QString suggestedName;  // save panels only
        QString directory;      // where the panel starts; empty for the platform's choice
        QStringList nameFilters;
        bool bundles = false;  // choose an application bundle (a folder ending in ".app")
    };

    virtual ~FilePanel() = default;
    // The location the user confirmed; none when cancelled.
    virtual std::optional<QString> save(QWidget* parent, const Request& request) = 0;
    virtual std::optional<QString> open(QWidget* parent, const Request& request) = 0;
};

// Modal QFileDialog panels.
std::unique_ptr<FilePanel> makeDialogPanel();

// JSON files only.
QStringList jsonFilters();

}  // namespace morvane
