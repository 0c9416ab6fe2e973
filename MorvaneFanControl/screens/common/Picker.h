#pragma once
// A pop-up picker over text values (none being a value of its own): it shows
// the owner's value and hands the user's choice to the owner, who stores it.
// It draws in the interface font.

#include <QComboBox>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

class Picker : public QComboBox {
public:
    struct Option {
        std::optional<std::string> value;
        std::string label;
        bool operator==(const Option&) const = default;
    };
    using Choose = std::function<void(const std::optional<std::string>&)>;

    Picker(int width, Choose choose, QWidget* parent = nullptr);

    // Replaces the entries when they differ and shows value.
    void show(const std::vector<Option>& options, const std::optional<std::string>& value);
    const std::vector<Option>& options() const { return options_; }
    // The value of the entry shown; none also when nothing matches.
    std::optional<std::string> shownValue() const;
    // Picks entry index as the user would.
    void choose(int index);

    // The widest an entry is shown, in pixels; a longer one ends in "…".
    static constexpr int widestEntry = 320;

protected:
    // As the platform draws it, but a shown entry too long for the box ends in
    // "…", the whole entry then in the tooltip.
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Option> options_;
    // The tooltip this picker set itself, to tell the whole of a shortened entry.
    QString ownTooltip_;
    Choose choose_;
};

}  // namespace morvane
