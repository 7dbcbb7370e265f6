/*
 * Lays out the general settings rows and moves their values between the widgets and the capsule
 * through ProfileBinding. Towards the screen, showProperty fills the sensor boxes and the
 * reduction mode itself and leaves other ids to EditorPanel. Towards the capsule, edits arrive in
 * editorChanged, reductionModeSelected and sensorClicked. Editors 5 and 6 serve two properties
 * each: the reduction mode rewrites their entries in the shared map, so the map must be switched
 * before those editors are read or filled.
 */
#include "general_settings_panel.h"

#include "editor_layout.h"
#include "num_edit.h"
#include "profile_binding.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace kw {

namespace {
// Editors whose values depend on a temperature sensor (the battery temperature limit is the
// operation panel's).
constexpr int kSensorDependentEdits[] = {1, 2, 5, 6};
} // namespace

GeneralSettingsPanel::GeneralSettingsPanel(ProfileBinding &binding, int spacing, QWidget *parent)
    : EditorPanel(binding, parent)
{
    const Language &lang = m_binding.lang;
    QGridLayout *grid = makeArea(this, "LabelAllg", lang.GetResText(1100), spacing);
    int row = 0;
    auto captionBox = [&](int id) {
        // The result is dereferenced unchecked, so id must be in the property table.
        const PropertyInfo &p = *FindProperty(id);
        QLineEdit *box = makeCaptionBox(QLatin1String(p.captionName), lang.GetResText(p.captionText), p.helpTopic);
        m_captionTexts.append({box, {box->text()}});
        return box;
    };

    addNumEditRow(grid, row++, kParNominalVoltage);
    addNumEditRow(grid, row++, kParTempCoefficient);
    addNumEditRow(grid, row++, kParReferenceTemp);

    // Sensors "#1", "#2", "#3" left to right are the hundreds, tens and units digit.
    auto *sensors = new QWidget;
    auto *sensorLayout = new QHBoxLayout(sensors);
    sensorLayout->setContentsMargins(0, 0, 0, 0);
    sensorLayout->setSpacing(spacing);
    // box is the decimal place of the sensor's digit, so counting down puts "#1" (box 2) leftmost.
    // A value of 101 means that #1 and #3 are active.
    for (int box = 2; box >= 0; --box) {
        auto *check = new QCheckBox(QStringLiteral("#%1").arg(3 - box));
        check->setObjectName(indexedName("CheckTempSens", box));
        setHelpContext(check, kHelpGeneral);
        m_sensors[box] = check;
        sensorLayout->addWidget(check);
        connect(check, &QCheckBox::clicked, this, [this, box] { sensorClicked(box); });
    }
    sensorLayout->addStretch(1);
    grid->addWidget(captionBox(kParTempSensors), row, 0);
    grid->addWidget(sensors, row++, 1, 1, 2);

    addNumEditRow(grid, row++, kParMaxMainsCurrent);

    m_reductionMode = new QComboBox;
    m_reductionMode->setObjectName(QStringLiteral("Reduktions_art"));
    m_reductionMode->addItems({lang.GetResText(1107), lang.GetResText(1108)});
    setHelpContext(m_reductionMode, kHelpGeneral);
    grid->addWidget(captionBox(kParReductionMode), row, 0);
    grid->addWidget(m_reductionMode, row++, 1);
    // Connected only after addItems: filling an empty combo box moves its index from -1 to 0, and
    // that signal would reach reductionModeSelected before editors 5 and 6 exist.
    connect(m_reductionMode, &QComboBox::currentIndexChanged, this, &GeneralSettingsPanel::reductionModeSelected);

    addNumEditRow(grid, row++, kParDeratingSlope);
    addNumEditRow(grid, row++, kParDeratingZero);
    // The two reduction rows show either caption (Derating or Hysteresis); make room for the longer.
    auto caption = [&lang](int id) { return lang.GetResText(FindProperty(id)->captionText); };
    m_captionTexts.append({editorCaption(5), {caption(kParDeratingSlope), caption(kParHysteresisOn)}});
    m_captionTexts.append({editorCaption(6), {caption(kParDeratingZero), caption(kParHysteresisOff)}});
    grid->setColumnStretch(0, 1);
}

bool GeneralSettingsPanel::showProperty(int id)
{
    const GuiParMap &map = m_binding.map;
    if (id == map.ReductionPar) {
        const int index = int(LimitVal(m_binding.GetGuiValFromCapsule(id), 0.0, 1.0));
        const QSignalBlocker block(m_reductionMode);
        m_reductionMode->setCurrentIndex(index);
        // Called directly because the signal is blocked, and because setCurrentIndex emits nothing
        // when the index stays the same, while editors 5 and 6 still need their values.
        reductionModeSelected(index);
        return true;
    }
    if (id == kParTempSensors) {
        const int v = m_binding.wholeValue(id);
        for (int i = 0; i < 3; ++i) {
            const QSignalBlocker block(m_sensors[i]);
            // A digit above 1 also shows as ticked: 120 ticks #1 and #2.
            m_sensors[i]->setChecked(LimitVal(int(GetDecDigit(v, i)), 0, 1) == 1);
        }
        return true;
    }
    return EditorPanel::showProperty(id);
}

void GeneralSettingsPanel::setSensorDependentEnabled(bool enabled)
{
    // The sensor boxes stay enabled, as they are the way to activate a sensor again.
    for (int j : kSensorDependentEdits)
        editor(j)->setEnabled(enabled);
    m_reductionMode->setEnabled(enabled);
}

void GeneralSettingsPanel::setMainsCurrentVisible(bool visible)
{
    // The number is an index into NumEditPar, not a grid row; entry 3 has no editor.
    editorCaption(4)->setVisible(visible);
    editor(4)->setVisible(visible);
}

void GeneralSettingsPanel::editorChanged(int j, double value, double previous)
{
    if (m_binding.fillingGui)
        return;
    // Returns before the base class is reached, so the new voltage is only announced here, with
    // the previous value for whoever handles the signal.
    if (j == 0) {
        emit nominalVoltageEdited(value, previous);
        return;
    }
    // While the mode switches, the map already names the new property but the editor still holds
    // the old one's number. A change caused by the new range would be stored under the wrong id.
    if (m_switchingReduction)
        return;
    EditorPanel::editorChanged(j, value, previous);
}

void GeneralSettingsPanel::reductionModeSelected(int index)
{
    const int mode = LimitVal(index, 0, 1);
    GuiParMap &map = m_binding.map;
    {
        // The flag covers only the relabelling and the new ranges; it is restored at the end of
        // this block, before the values are written and shown.
        const QScopedValueRollback switching(m_switchingReduction, true);
        const bool hysteresis = mode == 1;
        map.NumEditPar[5] = hysteresis ? kParHysteresisOn : kParDeratingSlope;
        map.NumEditPar[6] = hysteresis ? kParHysteresisOff : kParDeratingZero;
        for (int j : {5, 6}) {
            const PropertyInfo *shown = FindProperty(map.NumEditPar[j]);
            editorCaption(j)->setText(m_binding.lang.GetResText(shown->captionText));
            editorCaption(j)->setCursorPosition(0);
            editor(j)->setRange(shown->minimum, shown->maximum);
            editor(j)->setUnit(QString::fromUtf8(shown->unit));
        }
    }
    // A user's choice is written without comparing. During filling the capsule is written only if
    // its value differs from the limited mode: a stored 3 is shown as 1 and corrected to 1, while
    // a stored 1 is left alone.
    if (!m_binding.fillingGui || m_binding.GetGuiValFromCapsule(map.ReductionPar) != mode)
        m_binding.PutGuiValToCapsule(map.ReductionPar, mode);
    showEditor(5, m_binding.GetGuiValFromCapsule(map.NumEditPar[5]));
    showEditor(6, m_binding.GetGuiValFromCapsule(map.NumEditPar[6]));
}

void GeneralSettingsPanel::sensorClicked(int box)
{
    std::int32_t v = m_binding.wholeValue(kParTempSensors);
    const int state = m_sensors[box]->isChecked() ? 1 : 0;
    // Only this sensor's digit is replaced: with 100 stored, ticking #3 (box 0) gives 101. The
    // boxes are then filled again from the capsule, so they show what it holds.
    if (GetDecDigit(v, box) != state) {
        SetDecDigit(v, std::uint8_t(state), box);
        m_binding.PutGuiValToCapsule(kParTempSensors, v);
        showProperty(kParTempSensors);
    }
    m_binding.refresh(2);
}

} // namespace kw
