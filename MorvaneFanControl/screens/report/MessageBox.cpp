/*
 * Shows a fixed-height, multi-line text entry drawn as a rounded tile. A QPlainTextEdit with a
 * transparent background sits inside a padded layout, and a placeholder label is laid over it
 * while the document is empty. paintEvent draws the tile and its border and keeps the editor's
 * text colour in step with the theme.
 */
#include "MorvaneFanControl/screens/report/MessageBox.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/ui/kit/Environment.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/Shapes.h"

namespace morvane {

namespace {

// One radius for both the tile's fill and its inner border, so the two outlines match.
constexpr double radius = 9;
// Space on every side between the tile's edge and the editor.
constexpr int padding = 6;

}  // namespace

MessageBox::MessageBox(QWidget* parent)
    : QWidget(parent),
      editor_(new QPlainTextEdit(this)),
      placeholder_(new Label({}, kit::systemFont(13), Theme::hex(Palette::Field::muted), this)) {
    // The box never grows with its text; the editor scrolls when the text exceeds the height.
    setFixedHeight(height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(editor_);
    editor_->setFont(kit::systemFont(13));
    editor_->setFrameShape(QFrame::NoFrame);
    // The tile behind shows through: no scroll background of its own.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    editor_->document()->setDocumentMargin(4);

    // Lets clicks through to the editor below it.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Placed by hand over the editor, outside the layout; with padding 6 and document margin 4 the
    // text starts about 10 pixels in, near the label's x of 11.
    placeholder_->move(11, 8);
    placeholder_->raise();
    // Visibility is only decided when the text changes: the label is hidden as soon as the
    // document has text and shown again once it is emptied.
    QObject::connect(editor_, &QPlainTextEdit::textChanged, placeholder_,
                     [this] { placeholder_->setVisible(editor_->document()->isEmpty()); });
}

void MessageBox::setPlaceholder(const QString& text) {
    placeholder_->setText(text);
    // No layout sizes the label, so it is resized to fit each new text.
    placeholder_->adjustSize();
}

void MessageBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    painter.fillPath(kit::roundedRect(frame, radius), kit::color(Palette::Field::tile, this));
    kit::innerBorder(painter, frame, radius, kit::color(Palette::Field::line, this));
    // The typed text in the theme's text colour.
    const auto text = kit::color(Palette::Field::text, this);
    // Compared first so the editor's palette is set only when the theme's colour differs, not on
    // every paint.
    if (editor_->palette().color(QPalette::Text) != text) {
        auto palette = editor_->palette();
        palette.setColor(QPalette::Text, text);
        editor_->setPalette(palette);
    }
}

}  // namespace morvane
