#pragma once
// A screen's scrolling page: a vertical scroll area (indicators shown as
// needed) holding one leading-aligned column with padding on all sides, on
// the window's background.

#include <QScrollArea>

class QLayout;
class QVBoxLayout;

namespace morvane {

class Page : public QScrollArea {
public:
    Page(int spacing, int padding, QWidget* parent = nullptr);

    // The column; screens add their parts in order.
    QVBoxLayout* column() const { return column_; }
    QWidget* body() const { return body_; }
    // Removes and deletes everything in the column, for a screen that builds itself anew.
    void clearColumn();

private:
    QWidget* body_;
    QVBoxLayout* column_;
};

// Removes every item of a layout, nested layouts and widgets included; the
// widgets leave the widget tree at once and are deleted when control returns
// to the event loop.
void deleteLayout(QLayout* layout);

}  // namespace morvane
