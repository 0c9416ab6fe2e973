#pragma once
// A clickable chip of one profile: its symbol and name, accent gradient when
// selected, tile otherwise; its tooltip is the profile's summary.

#include <QAbstractButton>
#include <QFont>
#include <QString>
#include <functional>

#include "Quellis/profiles/Profile.h"

namespace morvane {

class ProfileChip : public QAbstractButton {
public:
    ProfileChip(Profile profile, bool selected, std::function<void()> action, QWidget* parent = nullptr);

    void setSelected(bool selected);
    const Profile& profile() const { return profile_; }
    bool selected() const { return selected_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr double radius = 10;
    // The widest the name is drawn; a longer one ends in "…".
    static constexpr double widestName = 220;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // The name as drawn in a room, shortened to fit; made again only when the
    // name, its font or the room changed.
    struct ShownName {
        QString name;
        QFont font;
        double room = -1;
        QString line;
    };
    const QString& shownName(const QFont& font, double room) const;

    Profile profile_;
    mutable ShownName shown_;
    bool selected_;
    std::function<void()> action_;
};

}  // namespace morvane
