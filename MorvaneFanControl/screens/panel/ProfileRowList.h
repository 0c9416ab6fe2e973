#pragma once
// The panel's profile section: its title (with the rule's reason while a rule
// decides the profile) and one row per profile, the active one checked.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneFanControl/screens/panel/MenuBarContent.h"

class QVBoxLayout;

namespace morvane {

class Label;
class Pill;
class RowButton;

class ProfileRowList : public QWidget {
    Q_OBJECT
public:
    explicit ProfileRowList(std::function<void(const std::string& id)> choose, QWidget* parent = nullptr);
    // Nothing is rebuilt when neither the rows nor the reason changed.
    void show(const std::vector<MenuBarContent::ProfileRow>& rows, const std::optional<std::string>& reason);

    struct Row {
        std::string id;
        RowButton* button;
        Label* name;
        bool checked;
    };
    const std::vector<Row>& rows() const { return widgets_; }
    // The reason pill while a rule decides the profile.
    Pill* reason() const { return pill_; }
    void retranslate();

private:
    std::function<void(const std::string&)> choose_;
    Label* title_;
    Pill* pill_;
    QVBoxLayout* list_;
    std::vector<MenuBarContent::ProfileRow> shown_;
    std::vector<Row> widgets_;
};

}  // namespace morvane
