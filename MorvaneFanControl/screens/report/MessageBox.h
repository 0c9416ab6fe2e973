#pragma once
// The report's multi-line message editor: a rounded tile with a line border,
// and a placeholder over it while nothing is typed.

#include <QWidget>

class QPlainTextEdit;

namespace morvane {

class Label;

class MessageBox : public QWidget {
public:
    static constexpr int height = 140;

    explicit MessageBox(QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return editor_; }
    Label* placeholder() const { return placeholder_; }
    void setPlaceholder(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPlainTextEdit* editor_;
    Label* placeholder_;
};

}  // namespace morvane
