#pragma once
// The menu-bar item's face: the fan symbol and, when there is one, the status
// text with digits of equal width. Its drawing is the tray icon's image.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <string>

namespace morvane {

class MenuBarStatus;

class MenuBarLabel : public QObject {
    Q_OBJECT
public:
    // "fanblades" when there is an image for it, else "wind"; decided once.
    static const std::string& symbol();
    // The label for a status text: the symbol alone for an empty text, else
    // the symbol, a 4-point gap and the text, height points high.
    static QImage render(const std::string& symbol, const QString& text, double height, double devicePixelRatio,
                         const QColor& color);

    explicit MenuBarLabel(MenuBarStatus& status, QObject* parent = nullptr);

    const QString& text() const { return text_; }

signals:
    // The status text changed; the item draws the label anew.
    void textChanged(const QString& text);

private:
    QString text_;
};

}  // namespace morvane
