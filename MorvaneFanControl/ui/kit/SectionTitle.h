#pragma once
// A heading in display font 15 semibold with an optional detail in system
// font 12, muted, on the same baseline, pushed to the leading edge.

#include <QWidget>
#include <optional>

namespace morvane {

class SectionTitle : public QWidget {
public:
    explicit SectionTitle(const QString& text, std::optional<QString> detail = std::nullopt, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setDetail(std::optional<QString> detail);
    const QString& text() const { return text_; }
    const std::optional<QString>& detail() const { return detail_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Tells the whole heading and detail in the tooltip while either is shortened.
    void tellWhole(bool shortened);

    QString text_;
    std::optional<QString> detail_;
    QString ownTooltip_;
};

}  // namespace morvane
