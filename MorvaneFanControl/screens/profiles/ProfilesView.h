#pragma once
// The main window's profiles section: the list of every profile (built-ins
// first) with the chosen one marked and the shown one highlighted, a button
// that copies the shown profile, export and import of the custom profiles,
// and the editor of the shown profile.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneFanControl/screens/common/RefreshLater.h"
#include "Quellis/l10n/L10n.h"
#include "Quellis/profiles/Profile.h"

class QAction;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace morvane {

class AppModel;
class FilePanel;
class Label;
class Page;
class ProfileEditor;

class ProfilesView : public QWidget {
public:
    // panels: the save and open panels; null shows QFileDialog.
    explicit ProfilesView(AppModel& model, FilePanel* panels = nullptr, QWidget* parent = nullptr);
    ~ProfilesView() override;

    // The profile shown in the editor: the selected one, else the chosen one;
    // the system profile when the id names none.
    Profile selected() const;
    void select(const std::string& id);
    // The result of the last export or import, in the language in force.
    std::optional<std::string> message() const;
    ProfileEditor* editor() const { return editor_; }

    void duplicateSelected();
    void exportProfiles();
    void importProfiles();

    // Shows the model's state again; the model's announcements ask for it
    // once per turn of the event loop.
    void refresh();
    // How many times the list of rows was built: once per new list of profiles.
    int rowBuilds() const { return rowBuilds_; }

private:
    void build();
    void showRows();

    AppModel& model_;
    std::unique_ptr<FilePanel> ownPanels_;
    FilePanel& panels_;
    std::optional<std::string> selectedID_;
    // Kept as its lookup, so that it follows a change of language.
    std::function<std::string()> message_;
    std::string builtLanguage_;

    QWidget* listPane_ = nullptr;
    Label* title_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    std::vector<Profile> shownProfiles_;
    int rowBuilds_ = 0;
    RefreshLater later_{this, [this] { refresh(); }};
    Label* messageLabel_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QToolButton* fileMenu_ = nullptr;
    QAction* exportAction_ = nullptr;
    QAction* importAction_ = nullptr;
    Page* editorPane_ = nullptr;
    ProfileEditor* editor_ = nullptr;
};

}  // namespace morvane
