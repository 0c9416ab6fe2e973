/*
 * Builds and refreshes the profiles section: a fixed-width list pane of ProfileRow buttons, a
 * one-pixel divider and an editor pane that holds one ProfileEditor. build() lays the whole
 * section out again and ends in refresh(). refresh() builds again when the language has changed;
 * otherwise it updates the rows, the message and the export action, and swaps the editor when the
 * shown profile's id changes. Model changes only ask later_ for a deferred refresh, and refresh()
 * cancels any pending one. Selecting, duplicating, exporting and importing each set selectedID_ or
 * message_ and then call refresh().
 */
#include "MorvaneFanControl/screens/profiles/ProfilesView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/ElidedButton.h"
#include "MorvaneFanControl/screens/common/Page.h"
#include "MorvaneFanControl/screens/common/SymbolIcon.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/screens/dialogs/FilePanel.h"
#include "MorvaneFanControl/screens/profiles/ProfileEditor.h"
#include "MorvaneFanControl/screens/profiles/ProfileList.h"
#include "MorvaneFanControl/ui/kit/ElidedLabel.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"
#include "MorvaneFanControl/ui/kit/SymbolView.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace {

using texts::q;

// One profile of the list: symbol, name and summary, and the check mark of the chosen one.
class ProfileRow : public QAbstractButton {
public:
    // The object name carries the profile id, so a profile with id "fan" gives a row named
    // "profiles.row.fan"; the check mark is made in the initializer so show() can toggle it later.
    explicit ProfileRow(const Profile& profile, QWidget* parent = nullptr)
        : QAbstractButton(parent),
          check_(new SymbolView("checkmark.circle.fill", Theme::hex(Palette::Field::accent2), 13)) {
        setObjectName(q("profiles.row." + profile.id));
        check_->setObjectName("profiles.row.check");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 7, 10, 7);
        row->setSpacing(9);
        auto* symbol = new SymbolView(std::string(profile.symbol()), Theme::hex(Palette::Field::accent), 13);
        symbol->setFixedWidth(18);
        row->addWidget(symbol);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        // A long name ends in "…" and the check mark keeps its place.
        auto* name = new ElidedLabel(q(profile.displayName()), kit::systemFont(13, QFont::Medium),
                                     Theme::hex(Palette::Field::text));
        name->setObjectName("profiles.row.name");
        auto* summary = new Label({}, kit::systemFont(10.5), Theme::hex(Palette::Field::muted));
        summary->setObjectName("profiles.row.summary");
        // One line: the summary is cut to the row's width.
        summary->setMinimumWidth(1);
        // Elided to a fixed 150 pixels measured with the label's own font, not to the row's
        // current width; the full summary stays reachable in the tool tip.
        summary->setText(summary->fontMetrics().elidedText(q(profile.summary()), Qt::ElideRight, 150));
        summary->setToolTip(q(profile.summary()));
        texts->addWidget(name);
        texts->addWidget(summary);
        row->addLayout(texts, 1);
        row->addWidget(check_);
        setCursor(Qt::PointingHandCursor);
        // As narrow as the list: a button keeps its whole width otherwise.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The focus ring uses radius 9, the same radius paintEvent uses for the highlight.
        kit::giveFocusRing(this, 9);
    }

    // The check mark is set on every call, but the row repaints only when the highlight changes,
    // since paintEvent draws nothing but the highlight.
    void show(bool highlighted, bool chosen) {
        check_->setVisible(chosen);
        if (highlighted_ != highlighted) {
            highlighted_ = highlighted;
            update();
        }
    }
    bool highlighted() const { return highlighted_; }

    // The row is exactly as large as its layout asks for: symbol, the two text lines and the check
    // mark plus the 7-pixel top and bottom margins.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        // An unhighlighted row paints nothing itself, so the list pane's surface shows through it.
        if (!highlighted_) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The highlight is a rounded rectangle over the whole row, coloured from the theme and
        // resolved for this widget.
        painter.fillPath(kit::roundedRect(rect(), 9), kit::resolve(Theme::tideMist(), this));
    }

private:
    SymbolView* check_;
    bool highlighted_ = false;
};

// The list pane's own background, reaching to the window's edges.
class SurfacePane : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), kit::color(Palette::Field::surface, this));
    }
};

class ColumnDivider : public QWidget {
public:
    // Only the width is fixed; the horizontal layout stretches the divider to the section's full
    // height.
    ColumnDivider() { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), kit::color(Palette::Field::line, this));
    }
};

}  // namespace

// With no panels given, the view owns one from makeDialogPanel() and panels_ refers to it;
// ownPanels_ is declared before panels_, so it already exists when panels_ binds to it.
ProfilesView::ProfilesView(AppModel& model, FilePanel* panels, QWidget* parent)
    : QWidget(parent),
      model_(model),
      ownPanels_(panels ? nullptr : makeDialogPanel()),
      panels_(panels ? *panels : *ownPanels_) {
    setObjectName("profiles");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // build() takes this->layout(), so the layout must be installed before it runs.
    build();
    // A model change only requests a refresh; refresh() cancels a pending request, so a direct
    // call is not followed by a redundant deferred one.
    connect(&model_, &AppModel::changed, this, [this] { later_.request(); });
}

ProfilesView::~ProfilesView() = default;

Profile ProfilesView::selected() const {
    // With nothing selected, the chosen profile is shown; model_.profile decides what an id that
    // names no profile yields.
    return model_.profile(selectedID_.value_or(model_.settings().chosenProfileID));
}

std::optional<std::string> ProfilesView::message() const {
    if (!message_) return std::nullopt;
    // The lookup runs now, so the text comes out in whatever language is current, not the one in
    // force when the export or import ran.
    return message_();
}

void ProfilesView::select(const std::string& id) {
    selectedID_ = id;
    // The last export's or import's result is about that action only.
    message_ = nullptr;
    refresh();
}

void ProfilesView::build() {
    // Building again starts from the layout set in the constructor; editor_ is forgotten and
    // shownProfiles_ emptied so the following refresh() makes a new editor and showRows compares
    // against no old list.
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    deleteLayout(layout);
    editor_ = nullptr;
    shownProfiles_.clear();
    // Remembered so refresh() can tell that the language changed and build the section again with
    // new texts.
    builtLanguage_ = L10n::current();

    // 1. The list pane.
    listPane_ = new SurfacePane;
    listPane_->setObjectName("profiles.list");
    listPane_->setFixedWidth(230);
    auto* list = new QVBoxLayout(listPane_);
    list->setContentsMargins(6, 0, 6, 0);
    list->setSpacing(4);
    title_ = new Label(q(L10n::text("nav.profiles")), kit::displayFont(13, QFont::DemiBold),
                       Theme::hex(Palette::Field::muted));
    title_->setContentsMargins(10, 14, 10, 0);
    list->addWidget(title_);
    // The rows scroll when they are more than the pane holds; the pane keeps
    // the window's height whatever their number.
    rowsPage_ = new Page(0, 0);
    rowsPage_->setObjectName("profiles.rows");
    rowsBox_ = new QWidget;
    rows_ = new QVBoxLayout(rowsBox_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(4);
    // rowsBox_ is the widget that showRows replaces whole whenever the list of profiles changes.
    rowsPage_->column()->addWidget(rowsBox_);
    list->addWidget(rowsPage_, 1);
    messageLabel_ = new Label({}, kit::systemFont(11), Theme::hex(Palette::Field::muted));
    messageLabel_->setObjectName("profiles.message");
    messageLabel_->setWordWrap(true);
    messageLabel_->setContentsMargins(10, 0, 10, 0);
    list->addWidget(messageLabel_);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(10, 10, 10, 10);
    bar->setSpacing(6);
    newButton_ = new ElidedButton(q(L10n::text("profiles.newFromSelected")));
    newButton_->setObjectName("profiles.newFromSelected");
    setSymbolIcon(newButton_, "plus", Palette::Field::text, 12);
    connect(newButton_, &QPushButton::clicked, this, [this] { duplicateSelected(); });
    fileMenu_ = new QToolButton;
    fileMenu_->setObjectName("profiles.fileMenu");
    fileMenu_->setAutoRaise(true);
    kit::giveFocusRing(fileMenu_, 6);
    fileMenu_->setFixedWidth(34);
    // InstantPopup opens the menu on any click; the button has no action of its own besides the
    // menu.
    fileMenu_->setPopupMode(QToolButton::InstantPopup);
    setSymbolIcon(fileMenu_, "square.and.arrow.up.on.square", Palette::Field::text, 16);
    auto* menu = new QMenu(fileMenu_);
    exportAction_ = menu->addAction(q(L10n::text("profiles.export")));
    exportAction_->setObjectName("profiles.export");
    importAction_ = menu->addAction(q(L10n::text("profiles.import")));
    importAction_->setObjectName("profiles.import");
    connect(exportAction_, &QAction::triggered, this, [this] { exportProfiles(); });
    connect(importAction_, &QAction::triggered, this, [this] { importProfiles(); });
    fileMenu_->setMenu(menu);
    bar->addWidget(newButton_, 1);
    bar->addWidget(fileMenu_);
    list->addLayout(bar);
    layout->addWidget(listPane_);

    // 2. The divider.
    layout->addWidget(new ColumnDivider);

    // 3. The editor pane.
    editorPane_ = new Page(0, 22);
    editorPane_->setObjectName("profiles.editorPane");
    layout->addWidget(editorPane_, 1);

    // Fills the new rows, message and editor; build() always ends here, including when refresh()
    // itself called it.
    refresh();
}

// Rebuilds the rows only when the list of profiles differs from the last one shown, then sets
// highlight and check mark on every row.
void ProfilesView::showRows() {
    const Settings& settings = model_.settings();
    std::vector<Profile> profiles = allProfiles(settings);
    if (profiles != shownProfiles_) {
        shownProfiles_ = std::move(profiles);
        // Counts rebuilds only, not refreshes: a refresh with an unchanged list leaves rowBuilds_
        // as it was.
        ++rowBuilds_;
        // Built apart and put in place whole: rows added one by one to a
        // shown list lay the list out once per row, thousands of times over.
        auto* box = new QWidget;
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        // Same spacing as the layout being replaced, so the rows do not shift when the list
        // changes.
        rows->setSpacing(rows_->spacing());
        for (const Profile& profile : shownProfiles_) {
            auto* row = new ProfileRow(profile);
            const std::string id = profile.id;
            // The id is copied into the lambda, so the click still selects the right profile after
            // shownProfiles_ is replaced by a later rebuild.
            connect(row, &QAbstractButton::clicked, this, [this, id] { select(id); });
            rows->addWidget(row);
        }
        // replaceWidget hands back the layout item that held the old box; deleting it frees only
        // that item, and the old box is deleted separately.
        delete rowsPage_->column()->replaceWidget(rowsBox_, box);
        // No row's own signal rebuilds the list, so the old rows can go at once.
        delete rowsBox_;
        rowsBox_ = box;
        rows_ = rows;
    }
    const std::string shown = selected().id;
    // Row i shows shownProfiles_[i] because rows were added in list order and rows_ holds nothing
    // else; with nothing selected the chosen profile's row is both highlighted and checked.
    for (int i = 0; i < rows_->count(); ++i) {
        auto* row = static_cast<ProfileRow*>(rows_->itemAt(i)->widget());
        const std::string& id = shownProfiles_[static_cast<std::size_t>(i)].id;
        row->show(id == shown, id == settings.chosenProfileID);
    }
}

void ProfilesView::refresh() {
    // This refresh covers any one still pending, so the pending request is dropped.
    later_.cancel();
    if (L10n::current() != builtLanguage_) {
        // build() calls refresh() itself, which now sees builtLanguage_ current; returning avoids
        // doing the same work twice.
        build();
        return;
    }
    showRows();
    // The label is shown only when an export or import has left a result and no selection has
    // cleared it.
    messageLabel_->setVisible(static_cast<bool>(message_));
    if (message_) texts::set(messageLabel_, *message());
    // Export is offered only when there are custom profiles to write.
    exportAction_->setEnabled(!model_.settings().customProfiles.empty());

    // A fresh editor, with a fresh working copy, whenever another profile is shown.
    const Profile shown = selected();
    // Keeping the editor while the same id is shown keeps its working copy across refreshes caused
    // by model changes.
    if (!editor_ || editor_->profile().id != shown.id) {
        if (editor_) {
            // Hidden now so it leaves the pane at once; deleteLater frees it only after control
            // returns to the event loop.
            editor_->hide();
            editor_->deleteLater();
        }
        // The editor receives its own copy of the shown profile as its working copy.
        editor_ = new ProfileEditor(model_, shown);
        editorPane_->column()->addWidget(editor_);
    }
}

void ProfilesView::duplicateSelected() {
    // duplicate returns the copy's id, which becomes the selection, so the copy is the one
    // highlighted and edited next.
    selectedID_ = model_.duplicate(selected());
    message_ = nullptr;
    refresh();
}

void ProfilesView::exportProfiles() {
    FilePanel::Request request;
    request.title = FilePanel::titleOf(q(L10n::text("profiles.export")));
    request.suggestedName = q(L10n::text("profiles.exportFile"));
    request.nameFilters = jsonFilters();
    // No location, as when the panel is dismissed, leaves the message and the view as they were.
    const std::optional<QString> location = panels_.save(this, request);
    if (!location) return;
    // On failure the error text is captured now, while the sentence around it is looked up each
    // time message() is called.
    if (const std::optional<std::string> error = model_.exportProfiles(location->toStdString()))
        message_ = [error = *error] { return L10n::text("profiles.saveFailed", {{"error", error}}); };
    else
        message_ = [n = static_cast<std::int64_t>(model_.settings().customProfiles.size())] {
            return L10n::text("profiles.saved", {{"n", n}});
        };
    refresh();
}

void ProfilesView::importProfiles() {
    FilePanel::Request request;
    request.title = FilePanel::titleOf(q(L10n::text("profiles.import")));
    request.nameFilters = jsonFilters();
    const std::optional<QString> location = panels_.open(this, request);
    if (!location) return;
    const AppModel::ImportResult result = model_.importProfiles(location->toStdString());
    // Every import error gives the same text; result.imported is read only when there was no
    // error.
    if (result.error)
        message_ = [] { return L10n::text("profiles.notAFile"); };
    else
        message_ = [n = result.imported] { return L10n::text("profiles.imported", {{"n", n}}); };
    // Shows the message and, through the model's new settings, any imported rows.
    refresh();
}

}  // namespace morvane
