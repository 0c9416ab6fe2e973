#pragma once
// A push button in the interface font whose title may be longer than the room
// it gets: the title then ends with "…" and the tooltip tells it whole.

#include <QPushButton>

namespace morvane {

class ElidedButton : public QPushButton {
public:
    explicit ElidedButton(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    const QString& title() const { return title_; }

    // As wide as the whole title wants; no narrower than its icon and "…".
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QString title_;
};

}  // namespace morvane
