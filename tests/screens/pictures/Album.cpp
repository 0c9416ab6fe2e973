/*
 * Implements Album: put shows a widget off the screen, save lays it out and sizes it, settles its
 * events, grabs it and writes a PNG into the folder, adding to written_ or naming the picture in
 * failed_. Look::apply switches the language and the application palette for what is drawn next.
 */
#include "tests/screens/pictures/Album.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

#include "MorvaneFanControl/screens/windows/WindowAppearance.h"
#include "Quellis/l10n/L10n.h"

namespace morvane::pictures {

QString Look::suffix() const {
    return QString("-%1-%2").arg(QString::fromStdString(language), dark() ? "dark" : "light");
}

void Look::apply() const {
    L10n::set(language);
    QApplication::setPalette(WindowAppearance::palette(appearance));
}

void Album::put(QWidget& widget) {
    if (widget.isVisible()) return;
    // Must be set before show, so the widget is laid out and drawn but never appears on the
    // screen.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
}

void Album::put(QWidget& widget, Appearance appearance) {
    kit::setAppearance(&widget, appearance);
    widget.setPalette(WindowAppearance::palette(appearance));
    put(widget);
}

void Album::settle() {
    // Three rounds, so events posted while the previous round was handled are handled too.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

void Album::save(QWidget& widget, const QString& name, QSize size) {
    put(widget);
    QApplication::processEvents();
    // Activating the layout now makes the size hint read below match the content.
    if (QLayout* layout = widget.layout()) layout->activate();
    if (size.isValid()) {
        widget.resize(size);
    } else {
        // Its own size, which adjustSize would keep within two thirds of the screen.
        widget.resize(widget.sizeHint());
        if (widget.hasHeightForWidth()) widget.resize(widget.width(), widget.heightForWidth(widget.width()));
    }
    settle();
    saveAsIs(widget, name);
}

void Album::saveAsIs(QWidget& widget, const QString& name) { save(widget.grab().toImage(), name); }

void Album::save(const QImage& image, const QString& name) {
    // A null grab counts as a failure without any write; the file is folder_/name.png.
    if (!image.isNull() && image.save(folder_ + "/" + name + ".png")) {
        ++written_;
    } else {
        failed_.push_back(name);
    }
}

}  // namespace morvane::pictures
