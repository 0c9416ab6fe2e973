/*
 * Edits one profile on a private copy: the controls change the copy, and save sends all of it to
 * the model's update, except for built-in profiles. The header, the built-in hint, the control
 * card and the delete row are built once. The mode's details below the mode choice are torn down
 * and rebuilt whenever the mode kind changes, and updated in place by showDetails otherwise. Every
 * model change runs refresh, which sets the chosen pill and the use button and then runs
 * showDetails, so the speed text and the marker follow the model. Modes left behind are kept per
 * kind while the editor lives.
 */
#include "MorvaneFanControl/screens/profiles/ProfileEditor.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "MorvaneFanControl/core/model/AppModel.h"
#include "MorvaneFanControl/core/theme/Theme.h"
#include "MorvaneFanControl/screens/common/Page.h"
#include "MorvaneFanControl/screens/common/Picker.h"
#include "MorvaneFanControl/screens/common/SymbolIcon.h"
#include "MorvaneFanControl/screens/common/Texts.h"
#include "MorvaneFanControl/ui/charts/CurveEditor.h"
#include "MorvaneFanControl/ui/kit/AccentSlider.h"
#include "MorvaneFanControl/ui/kit/Card.h"
#include "MorvaneFanControl/ui/kit/ElidedLabel.h"
#include "MorvaneFanControl/ui/kit/FocusRing.h"
#include "MorvaneFanControl/ui/kit/Fonts.h"
#include "MorvaneFanControl/ui/kit/Label.h"
#include "MorvaneFanControl/ui/kit/MorvaneButtonStyle.h"
#include "MorvaneFanControl/ui/kit/Pill.h"
#include "MorvaneFanControl/ui/kit/SectionTitle.h"
#include "MorvaneFanControl/ui/kit/SegmentedChoice.h"
#include "MorvaneFanControl/ui/kit/TabularLabel.h"
#include "MorvaneFanControl/ui/kit/ThemedLineEdit.h"
#include "Quellis/l10n/L10n.h"

namespace morvane {

namespace {

using editing::Kind;

// The slider works in tenths of a percent so that it moves continuously.
constexpr int sliderScale = 10;

using texts::q;

// An auto-raised tool button showing a 14-point symbol in the text colour, with a focus ring of
// radius 6 and the given tooltip.
QToolButton* symbolButton(const char* symbol, const std::string& tooltip) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    kit::giveFocusRing(button, 6);
    setSymbolIcon(button, symbol, Palette::Field::text, 14);
    button->setToolTip(q(tooltip));
    return button;
}

}  // namespace

ProfileEditor::ProfileEditor(AppModel& model, Profile profile, QWidget* parent)
    : QWidget(parent),
      model_(model),
      profile_(std::move(profile)),
      chosenPill_(new Pill(q(L10n::text("profiles.selected")), "checkmark", Theme::hex(Palette::Field::accent2))),
      useButton_(new MorvaneButton(q(L10n::text("profiles.use")), true)),
      details_(new QVBoxLayout) {
    setObjectName("editor");
    chosenPill_->setObjectName("editor.selected");
    useButton_->setObjectName("editor.use");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    // 1. The name and the chosen state.
    buildHeader(column);
    // 2. Built-in profiles: the hint and the copy button.
    if (profile_.builtIn) buildBuiltInHint(column);
    // 3. The control card.
    buildControlCard(column);
    // 4. Custom profiles: delete at once.
    if (!profile_.builtIn) buildDeleteRow(column);
    // The stretch keeps the sections at the top when the editor is taller than they need.
    column->addStretch();

    // Refreshing on every model change keeps the chosen state, the speed text and the marker in
    // step with the model.
    connect(&model_, &AppModel::changed, this, [this] { refresh(); });
    // The first refresh sets the chosen state and the details before any model change arrives.
    refresh();
}

// The name (a field for a custom profile), the chosen pill and the button that chooses it.
void ProfileEditor::buildHeader(QVBoxLayout* column) {
    auto* header = new QHBoxLayout;
    // A built-in profile shows its display name as a fixed label; a custom one gets an editable
    // field holding its raw name.
    if (profile_.builtIn) {
        auto* name = new ElidedLabel(q(profile_.displayName()), kit::displayFont(24, QFont::Bold),
                                     Theme::hex(Palette::Field::text));
        name->setObjectName("editor.name");
        header->addWidget(name);
    } else {
        nameField_ = new ThemedLineEdit(q(profile_.name));
        nameField_->setObjectName("editor.nameField");
        nameField_->setPlaceholderText(q(L10n::text("profiles.name")));
        nameField_->setFrame(false);
        nameField_->setFont(kit::displayFont(24, QFont::Bold));
        nameField_->setStyleSheet("QLineEdit { background: transparent; }");
        // A long name shows from its start, the whole in the tooltip.
        nameField_->setCursorPosition(0);
        nameField_->setToolTip(q(profile_.name));
        // textEdited fires for user typing only, not for setText. The name goes into the copy and
        // the tooltip. edited saves it at once only in curve mode, so in the other modes it is
        // stored by Return or by the next save from another control.
        connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
            profile_.name = text.toStdString();
            nameField_->setToolTip(text);
            edited();
        });
        connect(nameField_, &QLineEdit::returnPressed, this, [this] { save(); });
        header->addWidget(nameField_, 1);
    }
    header->addStretch();
    header->addWidget(chosenPill_, 0, Qt::AlignVCenter);
    header->addWidget(useButton_, 0, Qt::AlignVCenter);
    // Chooses this profile by id; the pill and this button swap places when refresh next sees the
    // new chosen id.
    connect(useButton_, &QPushButton::clicked, this, [this] { model_.choose(profile_.id); });
    column->addLayout(header);
}

// Why a built-in profile cannot be edited, and the button that copies it.
void ProfileEditor::buildBuiltInHint(QVBoxLayout* column) {
    auto* hintRow = new QHBoxLayout;
    hintRow->setSpacing(10);
    auto* hint =
        new Label(q(L10n::text("profiles.builtInHint")), kit::systemFont(12), Theme::hex(Palette::Field::muted));
    hint->setObjectName("editor.builtInHint");
    hint->setWordWrap(true);
    auto* duplicate = new MorvaneButton(q(L10n::text("profiles.duplicate")), false);
    duplicate->setObjectName("editor.duplicate");
    // Hands the shown profile to the model's duplicate; its result is not used here.
    connect(duplicate, &QPushButton::clicked, this, [this] { (void)model_.duplicate(profile_); });
    hintRow->addWidget(hint, 1);
    hintRow->addWidget(duplicate, 0, Qt::AlignVCenter);
    column->addLayout(hintRow);
}

// The mode choice and the mode's details below it.
void ProfileEditor::buildControlCard(QVBoxLayout* column) {
    auto* card = new Card(16);
    card->contentLayout()->setSpacing(14);
    card->contentLayout()->addWidget(new SectionTitle(q(L10n::text("profiles.control"))));
    // The getter and setter tie the choice to the copy's mode: it shows kind(), and a pick goes
    // through setKind. The system case is labelled with the fixed text "macOS", not a translated
    // one.
    auto* choice = new SegmentedChoice<Kind>({{Kind::system, "macOS"},
                                              {Kind::fixed, q(L10n::text("profiles.mode.fixed"))},
                                              {Kind::curve, q(L10n::text("profiles.mode.curve"))}},
                                             {[this] { return kind(); }, [this](const Kind& next) { setKind(next); }});
    choice->setObjectName("editor.mode");
    // Built-in profiles show their mode but cannot change it.
    choice->setEnabled(!profile_.builtIn);
    modeChoice_ = choice;
    card->contentLayout()->addWidget(choice, 0, Qt::AlignLeft);
    // buildDetails fills details_, which stays in the card across rebuilds.
    card->contentLayout()->addLayout(details_);
    column->addWidget(card);
}

// The button that deletes a custom profile, on the right.
void ProfileEditor::buildDeleteRow(QVBoxLayout* column) {
    auto* deleteRow = new QHBoxLayout;
    deleteRow->addStretch();
    auto* remove = new MorvaneButton(q(L10n::text("profiles.delete")), false, "trash");
    remove->setObjectName("editor.delete");
    connect(remove, &QPushButton::clicked, this, [this] { model_.deleteProfile(profile_.id); });
    deleteRow->addWidget(remove);
    column->addLayout(deleteRow);
}

void ProfileEditor::save() {
    // Built-in profiles are never written, whatever the controls did to the copy.
    if (profile_.builtIn) return;
    model_.update(profile_);
}

void ProfileEditor::setKind(Kind next) {
    if (profile_.builtIn) return;
    // No mode comes back when next is already the mode in force, so a repeated pick changes and
    // saves nothing.
    std::optional<ProfileMode> mode = editing::switchMode(profile_.mode, next);
    if (!mode) return;
    // The share or curve left behind comes back when its mode is chosen
    // again while this profile is shown; a default only where there was none.
    kept_.insert_or_assign(kind(), profile_.mode);
    if (const auto last = kept_.find(next); last != kept_.end()) mode = last->second;
    profile_.mode = std::move(*mode);
    // showDetails rebuilds the details for the new kind before the save.
    showDetails();
    save();
}

FanCurve ProfileEditor::curve() const {
    // A default FanCurve when the mode is not a curve.
    const FanCurve* curve = profile_.mode.fanCurve();
    return curve ? *curve : FanCurve{};
}

void ProfileEditor::setCurve(FanCurve curve) {
    // Always makes the mode a curve and redraws; every caller saves afterwards.
    profile_.mode = ProfileMode::curve(std::move(curve));
    showDetails();
}

void ProfileEditor::addPoint() {
    // Worked case: an 8-point curve ignores "+", and a 2-point curve ignores "−".
    if (profile_.builtIn || !editing::canAddPoint(curve())) return;
    setCurve(editing::addPoint(curve()));
    save();
}

void ProfileEditor::removePoint() {
    if (profile_.builtIn || !editing::canRemovePoint(curve())) return;
    setCurve(editing::removePoint(curve()));
    save();
}

void ProfileEditor::setHysteresis(double hysteresis) {
    FanCurve next = curve();
    // Keeps the step buttons within 0 to 10: + at 10 stays at 10 and − at 0 stays at 0, and the
    // curve is still saved.
    next.hysteresis = std::clamp(hysteresis, 0.0, 10.0);
    setCurve(std::move(next));
    save();
}

void ProfileEditor::setSensor(SensorGroup sensor) {
    FanCurve next = curve();
    next.sensor = sensor;
    setCurve(std::move(next));
    save();
}

void ProfileEditor::edited() {
    // Only curve mode saves on every edit, which covers chart writes and name typing; the other
    // modes save from their own controls.
    if (kind() == Kind::curve) save();
}

std::optional<double> ProfileEditor::marker() const {
    const FanCurve* curve = profile_.mode.fanCurve();
    if (!curve) return std::nullopt;
    // The control loop's value for the curve's sensor at the snapshot's time is preferred over the
    // snapshot's raw reading. Without a curve there is no marker.
    return editing::markerCelsius(model_.evaluator().controlCelsius(curve->sensor, model_.snapshot().date),
                                  model_.snapshot().value(curve->sensor));
}

void ProfileEditor::buildDetails() {
    // The old widgets go with the layout's contents, so every pointer into them is cleared here.
    // Only the new kind's pointers are set below.
    deleteLayout(details_);
    speedText_ = nullptr;
    slider_ = nullptr;
    sensor_ = nullptr;
    hysteresisText_ = nullptr;
    hysteresisDown_ = hysteresisUp_ = addButton_ = removeButton_ = nullptr;
    chart_ = nullptr;
    // Clearing the kept chart curve makes the first showDetails after a rebuild refresh the new
    // chart.
    chartCurve_.reset();
    // Records which kind the details were built for; showDetails rebuilds only when this differs.
    detailsKind_ = kind();
    const bool editable = !profile_.builtIn;

    switch (kind()) {
        case Kind::system: {
            auto* hint =
                new Label(q(L10n::text("profiles.systemHint")), kit::systemFont(12), Theme::hex(Palette::Field::muted));
            hint->setObjectName("editor.systemHint");
            hint->setWordWrap(true);
            details_->addWidget(hint);
            break;
        }
        case Kind::fixed: {
            // Spacing is set per kind because details_ is the same layout across rebuilds.
            details_->setSpacing(8);
            auto* row = new QHBoxLayout;
            row->addWidget(
                new Label(q(L10n::text("profiles.speed")), kit::systemFont(12), Theme::hex(Palette::Field::muted)));
            row->addStretch();
            speedText_ = new TabularLabel({}, kit::displayFont(14, QFont::DemiBold), Theme::hex(Palette::Field::text));
            speedText_->setObjectName("editor.speed");
            row->addWidget(speedText_);
            details_->addLayout(row);
            slider_ = new AccentSlider;
            slider_->setObjectName("editor.slider");
            // 0 to 1000 tenths covers 0 to 100 %.
            slider_->setRange(0, 100 * sliderScale);
            // Keys and the wheel move by whole percents.
            slider_->setSingleStep(sliderScale);
            // A page is 10 %.
            slider_->setPageStep(10 * sliderScale);
            slider_->setEnabled(editable);
            connect(slider_, &QSlider::valueChanged, this, [this](int value) {
                if (profile_.builtIn) return;
                // A position of 655 becomes 65.5 and then the stored 66, so the slider moves in
                // tenths while the mode holds whole percents.
                profile_.mode = ProfileMode::fixed(editing::sliderPercent(static_cast<double>(value) / sliderScale));
                showDetails();
                // A key, the wheel or a click on the track is a whole movement;
                // a drag ends when the knob is let go.
                if (!slider_->isSliderDown()) save();
            });
            // Saves the value the drag ended on.
            connect(slider_, &QSlider::sliderReleased, this, [this] { save(); });
            details_->addWidget(slider_);
            break;
        }
        case Kind::curve: {
            details_->setSpacing(12);
            auto* row = new QHBoxLayout;
            row->setSpacing(16);
            auto* sensorBox = new QHBoxLayout;
            sensorBox->setSpacing(6);
            sensorBox->addWidget(
                new Label(q(L10n::text("profiles.sensor")), kit::systemFont(13), Theme::hex(Palette::Field::text)));
            sensor_ = new Picker(220, [this](const std::optional<std::string>& id) {
                // No selection, or an id that maps to no sensor group, leaves the curve as it is.
                if (!id) return;
                if (const std::optional<SensorGroup> group = SensorGroup::from(*id)) setSensor(*group);
            });
            sensor_->setObjectName("editor.sensor");
            // Narrower than its usual 220 points when the pane is: the row
            // keeps the stepper and the point buttons inside the window.
            sensor_->setMinimumWidth(120);
            sensor_->setMaximumWidth(220);
            sensor_->setEnabled(editable);
            sensorBox->addWidget(sensor_);
            row->addLayout(sensorBox);

            auto* stepper = new QHBoxLayout;
            stepper->setSpacing(4);
            hysteresisText_ = new Label({}, kit::systemFont(12), Theme::hex(Palette::Field::text));
            hysteresisText_->setObjectName("editor.hysteresis");
            hysteresisText_->setToolTip(q(L10n::text("profiles.hysteresisHelp")));
            hysteresisDown_ = symbolButton("minus", L10n::text("profiles.hysteresisHelp"));
            hysteresisDown_->setObjectName("editor.hysteresis.down");
            hysteresisUp_ = symbolButton("plus", L10n::text("profiles.hysteresisHelp"));
            hysteresisUp_->setObjectName("editor.hysteresis.up");
            hysteresisDown_->setEnabled(editable);
            hysteresisUp_->setEnabled(editable);
            // Each step is ±1, and setHysteresis clamps the result.
            connect(hysteresisDown_, &QToolButton::clicked, this, [this] { setHysteresis(curve().hysteresis - 1); });
            connect(hysteresisUp_, &QToolButton::clicked, this, [this] { setHysteresis(curve().hysteresis + 1); });
            stepper->addWidget(hysteresisText_);
            stepper->addWidget(hysteresisDown_);
            stepper->addWidget(hysteresisUp_);
            row->addLayout(stepper);
            row->addStretch();
            // The point buttons exist only for an editable profile, so showDetails tests them
            // before use.
            if (editable) {
                addButton_ = symbolButton("plus", L10n::text("profiles.addPoint"));
                addButton_->setObjectName("editor.addPoint");
                removeButton_ = symbolButton("minus", L10n::text("profiles.removePoint"));
                removeButton_->setObjectName("editor.removePoint");
                connect(addButton_, &QToolButton::clicked, this, [this] { addPoint(); });
                connect(removeButton_, &QToolButton::clicked, this, [this] { removePoint(); });
                row->addWidget(addButton_);
                row->addWidget(removeButton_);
            }
            details_->addLayout(row);

            // The chart reads the copy's curve and writes back into the mode, and edited then
            // saves because the mode is now a curve. The chart starts with the current marker;
            // later markers reach it through setCurrent in showDetails.
            chart_ = new CurveEditor({[this] { return curve(); },
                                      [this](const FanCurve& written) {
                                          profile_.mode = ProfileMode::curve(written);
                                          edited();
                                      }},
                                     marker(), editable, ClosedRange{20, 110});
            chart_->setObjectName("editor.chart");
            chart_->setFixedHeight(260);
            details_->addWidget(chart_);
            auto* note = new Label(q(L10n::text("profiles.smoothingNote")), kit::systemFont(11),
                                   Theme::hex(Palette::Field::muted));
            note->setObjectName("editor.smoothingNote");
            note->setWordWrap(true);
            details_->addWidget(note);
            break;
        }
    }
}

void ProfileEditor::showDetails() {
    // A kind change rebuilds the details before they are filled below.
    if (detailsKind_ != kind()) buildDetails();
    // The mode choice is refreshed so it shows the current kind.
    modeChoice_->refresh();
    switch (kind()) {
        case Kind::system: break;
        case Kind::fixed: {
            // A missing fixed share reads as 0 %.
            const double percent = profile_.mode.fixedPercent().value_or(0);
            // The text uses the model's fans, so it follows live fan data; with no fans it is the
            // percent alone.
            const std::string text = editing::rpmText(percent, model_.fans());
            texts::set(speedText_, text);
            texts::tooltip(slider_, text);
            // During a drag the knob stays where the pointer holds it. Otherwise it moves to the
            // stored share, for example 660 for 66 %.
            if (!slider_->isSliderDown()) {
                const int position = static_cast<int>(std::lround(std::clamp(percent, 0.0, 100.0) * sliderScale));
                if (slider_->value() != position) {
                    // Blocks valueChanged, so moving the knob here does not write the mode and
                    // save again.
                    const QSignalBlocker blocker(slider_);
                    slider_->setValue(position);
                }
            }
            break;
        }
        case Kind::curve: {
            const FanCurve shown = curve();
            std::vector<Picker::Option> groups;
            // The picker gets every sensor group each time, with the curve's sensor selected.
            for (SensorGroup group : SensorGroup::allCases) groups.push_back({std::string(group.id()), group.title()});
            sensor_->show(groups, std::string(shown.sensor.id()));
            // The hysteresis is shown whole by truncation, so 3.7 reads as 3.
            texts::set(hysteresisText_, L10n::text("profiles.hysteresis",
                                                   {{"n", static_cast<std::int64_t>(std::trunc(shown.hysteresis))}}));
            if (addButton_) addButton_->setEnabled(editing::canAddPoint(shown));
            if (removeButton_) removeButton_->setEnabled(editing::canRemovePoint(shown));
            // The chart is rebuilt only when its own equality says it changed.
            const std::optional<double> current = marker();
            // The marker is passed on only when it differs from the chart's current one.
            if (chart_->current() != current) chart_->setCurrent(current);
            // After a rebuild chartCurve_ is empty, so the new chart is refreshed at once.
            if (chartCurve_ != shown) {
                chartCurve_ = shown;
                chart_->refresh();
            }
            break;
        }
    }
}

void ProfileEditor::refresh() {
    // Chosen means this id equals the settings' chosen profile id; exactly one of the pill and the
    // use button shows.
    const bool chosen = profile_.id == model_.settings().chosenProfileID;
    chosenPill_->setVisible(chosen);
    useButton_->setVisible(!chosen);
    showDetails();
}

}  // namespace morvane
