#pragma once
// Where the pictures go and how each is taken: a widget shown off the screen,
// laid out, drawn into a PNG file named after what it shows and the look it
// was drawn in. Counts what was written and names what was not.

#include <QSize>
#include <QString>
#include <string>
#include <vector>

#include "MorvaneFanControl/ui/kit/Environment.h"

class QImage;
class QWidget;

namespace morvane::pictures {

// A language, and a desktop in light or dark colours.
struct Look {
    std::string language;
    Appearance appearance = Appearance::light;

    bool dark() const { return appearance == Appearance::dark; }
    // "-de-dark"
    QString suffix() const;
    // The language in force and the desktop's colours.
    void apply() const;
};

class Album {
public:
    explicit Album(QString folder) : folder_(std::move(folder)) {}

    // Shows the widget off the screen if it is not shown yet.
    static void put(QWidget& widget);
    // The same, in the appearance given, as its window would tell a view
    // (a preview model keeps its appearance to itself).
    static void put(QWidget& widget, Appearance appearance);
    // Lets what the widget started on showing settle.
    static void settle();

    // Shown, laid out and drawn at the given size, or at its own size (for
    // its width, when its height follows its width) when none is given.
    void save(QWidget& widget, const QString& name, QSize size = {});
    // Drawn as it stands, at the size it has.
    void saveAsIs(QWidget& widget, const QString& name);
    void save(const QImage& image, const QString& name);

    int written() const { return written_; }
    const std::vector<QString>& failed() const { return failed_; }
    // Something the drawing needed that was not there.
    void fail(const QString& what) { failed_.push_back(what); }

private:
    QString folder_;
    int written_ = 0;
    std::vector<QString> failed_;
};

}  // namespace morvane::pictures
