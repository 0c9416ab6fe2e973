#pragma once
// The main window's left column: the brand mark, one button per section and a
// card naming the profile in force.
#include <QWidget>
#include <map>

#include "MorvaneFanControl/screens/windows/AppSection.h"

namespace morvane {

class AppModel;
class Label;
class RowButton;
class SymbolView;

class Sidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnWidth = 210;

    Sidebar(AppModel& model, AppSection selected, QWidget* parent = nullptr);

    AppSection selected() const { return selected_; }
    void select(AppSection section);
    RowButton* button(AppSection section) const { return buttons_.at(section).button; }
    // Whether a section's button shows the highlight (for tests and pictures).
    bool highlighted(AppSection section) const;
    QString activeProfileName() const;

    // Texts again in the language in force.
    void retranslate();

signals:
    void sectionChosen(AppSection section);

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Entry {
        RowButton* button;
        Label* title;
        SymbolView* symbol;
    };
    void showSelection();
    void showActiveProfile();

    AppModel& model_;
    AppSection selected_;
    std::map<AppSection, Entry> buttons_;
    Label* cardTitle_;
    SymbolView* profileSymbol_;
    Label* profileName_;
    std::string shownProfile_;
};

}  // namespace morvane
