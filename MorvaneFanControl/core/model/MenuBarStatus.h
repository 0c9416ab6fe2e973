#pragma once
// The text beside the symbol of the menu-bar item. The model writes it, only
// when it differs; the menu-bar label observes this object, not the model.

#include <QObject>
#include <string>

namespace morvane {

class MenuBarStatus : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::string& text() const { return text_; }
    // Announces and assigns only a different text.
    void setText(std::string text);

signals:
    void willChange();
    void changed();

private:
    std::string text_;
};

}  // namespace morvane
