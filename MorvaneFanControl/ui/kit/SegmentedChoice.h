#pragma once
// A capsule-shaped segmented control: one segment per option, the selected one
// filled with the accent gradient. Clicking a segment writes its value through
// the binding, also when it is already selected. Tab reaches it; the arrow
// keys choose the segment before or after the selected one (Home and End the
// first and the last), and Space writes the selected one again as a click does.

#include <QWidget>
#include <utility>
#include <vector>

#include "MorvaneFanControl/ui/kit/Binding.h"

namespace morvane {

// The drawing and clicking of any SegmentedChoice; the options' values live in the template.
class SegmentedControl : public QWidget {
public:
    explicit SegmentedControl(std::vector<QString> titles, QWidget* parent = nullptr);

    const std::vector<QString>& titles() const { return titles_; }
    // The segment of the current selection; -1 when it matches no option.
    virtual int selectedIndex() const = 0;
    // The segments' rectangles, left to right, in the control's coordinates.
    std::vector<QRectF> segmentRects() const;
    // Redraws and resizes after the owner changed the selection; nothing when it is the one drawn.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr double spacing = 4;
    static constexpr double padding = 3;

protected:
    virtual void choose(int index) = 0;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<QString> titles_;
    int drawnIndex_ = -2;  // the selection the last drawing showed; -2 before the first
};

template <class T>
class SegmentedChoice : public SegmentedControl {
public:
    SegmentedChoice(std::vector<std::pair<T, QString>> options, Binding<T> selection, QWidget* parent = nullptr)
        : SegmentedControl(titlesOf(options), parent), options_(std::move(options)), selection_(std::move(selection)) {}

    int selectedIndex() const override {
        const T value = selection_.get();
        for (std::size_t i = 0; i < options_.size(); ++i) {
            if (options_[i].first == value) return static_cast<int>(i);
        }
        return -1;
    }

protected:
    void choose(int index) override {
        selection_.set(options_[static_cast<std::size_t>(index)].first);
        update();
    }

private:
    static std::vector<QString> titlesOf(const std::vector<std::pair<T, QString>>& options) {
        std::vector<QString> titles;
        titles.reserve(options.size());
        for (const auto& option : options) titles.push_back(option.second);
        return titles;
    }

    std::vector<std::pair<T, QString>> options_;
    Binding<T> selection_;
};

}  // namespace morvane
