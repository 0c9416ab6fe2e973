#pragma once
// The right-hand pane of the profiles screen: one profile, and for a custom
// profile its name, mode and the mode's settings, each finished change handed
// to AppModel::update. It works on a copy of the profile made when it is
// created; built-in profiles are shown read-only.

#include <QWidget>
#include <map>
#include <optional>

#include "MorvaneFanControl/screens/profiles/ProfileEditing.h"
#include "Quellis/profiles/Profile.h"

class QLineEdit;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace morvane {

class AppModel;
class CurveEditor;
class Label;
class MorvaneButton;
class Picker;
class Pill;
class SegmentedControl;

class ProfileEditor : public QWidget {
public:
    ProfileEditor(AppModel& model, Profile profile, QWidget* parent = nullptr);

    // The working copy.
    const Profile& profile() const { return profile_; }
    editing::Kind kind() const { return editing::kindOf(profile_.mode); }

    // Stores the working copy unless it is built in.
    void save();
    void setKind(editing::Kind kind);
    void addPoint();
    void removePoint();
    // The marker of the curve chart now.
    std::optional<double> marker() const;

    // Shows what the model holds again (chosen state, fans, marker); the working copy stays.
    void refresh();

private:
    // The parts of the editor, top to bottom; each adds itself to the column.
    void buildHeader(QVBoxLayout* column);
    void buildBuiltInHint(QVBoxLayout* column);
    void buildControlCard(QVBoxLayout* column);
    void buildDeleteRow(QVBoxLayout* column);
    void buildDetails();
    void showDetails();
    void setHysteresis(double hysteresis);
    void setSensor(SensorGroup sensor);
    // The working copy changed: saved at once while the curve details are shown.
    void edited();
    FanCurve curve() const;
    void setCurve(FanCurve curve);

    AppModel& model_;
    Profile profile_;
    // The last mode of each kind the working copy had, while it is shown.
    std::map<editing::Kind, ProfileMode> kept_;

    QLineEdit* nameField_ = nullptr;
    Pill* chosenPill_;
    MorvaneButton* useButton_;
    SegmentedControl* modeChoice_;
    QVBoxLayout* details_;
    std::optional<editing::Kind> detailsKind_;
    // Mode details; those of other modes are null.
    Label* speedText_ = nullptr;
    QSlider* slider_ = nullptr;
    Picker* sensor_ = nullptr;
    Label* hysteresisText_ = nullptr;
    QToolButton* hysteresisDown_ = nullptr;
    QToolButton* hysteresisUp_ = nullptr;
    QToolButton* addButton_ = nullptr;
    QToolButton* removeButton_ = nullptr;
    CurveEditor* chart_ = nullptr;
    std::optional<FanCurve> chartCurve_;
};

}  // namespace morvane
