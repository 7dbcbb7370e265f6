// The binding of the editor controls to the capsule: showing properties, storing edits, and the
// handlers of the general, section and condition controls.
#include "capsule.h"
#include "condition_editor_panel.h"
#include "section_editor_panel.h"
#include "led_button.h"
#include "main_window.h"
#include "num_edit.h"
#include "string_table.h"
#include "toggle_switch.h"
#include "value_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace kw {

namespace {

constexpr int kMaxConditions = kConditionsPerSection;
constexpr int kLastSpecialId = 38; ///< ids up to here are shown by the general areas
constexpr QLatin1StringView kBlinkTag("blink");
// Condition types whose threshold is a voltage: charging voltage above, voltage rise in 5 min below.
constexpr int kVoltageCondTypes[] = {10, 11};
constexpr int kParOverVoltage = 35; ///< Batt_Spannung_Ueber
constexpr double kLowestNominalVoltage = 12;
// Editors whose values depend on a temperature sensor.
constexpr int kSensorDependentEdits[] = {1, 2, 5, 6, 7};

} // namespace

void MainWindow::PutGuiValToCapsule(int id, double value)
{
    m_binding.PutGuiValToCapsule(id, value);
}

double MainWindow::GetGuiValFromCapsule(int id) const
{
    return m_binding.GetGuiValFromCapsule(id);
}

void MainWindow::RefreshGuiFromCapsule(int mode)
{
    if (mode == 0 && m_nominalVoltageDialog) {
        // A whole profile (loaded, new, received) replaces the one whose nominal voltage was being
        // changed: converting or restoring now would write into the wrong profile.
        m_nominalChangeSuperseded = true;
        m_nominalVoltageDialog->close();
    }
    const auto filling = m_binding.filling();
    if (mode == 0 || mode == 1) {
        std::uint8_t hi = 0;
        std::uint8_t lo = 0;
        while (m_capsule.GetNextPar(hi, lo, hi, lo)) {
            const int id = MakeParID(hi, lo);
            if (SectionOfId(id) == m_binding.currentSection || (mode == 0 && id <= kLastGeneralId))
                ShowParInGui(id);
        }
    }
    // Without an active sensor nothing temperature-related can be edited.
    const bool anySensor = GetGuiValFromCapsule(kParTempSensors) != 0;
    for (int j : kSensorDependentEdits)
        m_numEdits[j]->setEnabled(anySensor);
    m_reductionMode->setEnabled(anySensor);
}

bool MainWindow::ShowParInGui(int id)
{
    if (id <= kLastSpecialId) {
        if (id == m_binding.map.ReductionPar) {
            const int index = int(LimitVal(GetGuiValFromCapsule(id), 0.0, 1.0));
            const QSignalBlocker block(m_reductionMode);
            m_reductionMode->setCurrentIndex(index);
            reductionModeSelected(index);
            return true;
        }
        if (id == m_binding.map.ModePar) {
            const int index = int(LimitVal(GetGuiValFromCapsule(id), 0.0, 2.0));
            const QSignalBlocker block(m_operationMode);
            m_operationMode->setCurrentIndex(index);
            operationModeSelected(index);
            return true;
        }
        if (id == kParTempSensors) {
            const int v = RoundedValue(GetGuiValFromCapsule(id));
            for (int i = 0; i < 3; ++i) {
                const QSignalBlocker block(m_tempSensors[i]);
                m_tempSensors[i]->setChecked(LimitVal(int(GetDecDigit(v, i)), 0, 1) == 1);
            }
            return true;
        }
        bool shown = false;
        for (int j = 0; j < int(m_binding.map.NumEditPar.size()); ++j) {
            if (m_binding.map.NumEditPar[j] == id && m_numEdits[j]) {
                showNumEdit(j, GetGuiValFromCapsule(id));
                shown = true;
            }
        }
        return shown;
    }

    if (SectionOfId(id) != m_binding.currentSection)
        return false;
    if (m_sections->showProperty(id))
        return true;
    return m_conditions->showProperty(id);
}

void MainWindow::showNumEdit(int j, double value)
{
    // A value the program shows is never written back, even where the editor limits it to its range.
    const auto filling = m_binding.filling();
    m_numEdits[j]->setValue(value);
}

void MainWindow::operationModeSelected(int index)
{
    const int mode = LimitVal(index, 0, 2);
    m_numCaptions[4]->setVisible(mode != 2);
    m_numEdits[4]->setVisible(mode != 2);
    for (int j : {12, 13}) {
        m_numCaptions[j]->setVisible(mode == 1);
        m_numEdits[j]->setVisible(mode == 1);
    }
    // Booster and CAN chargers take no charging profile: its area is out of sight.
    if (QWidget *profileArea = findChild<QWidget *>(QStringLiteral("ProfileArea")))
        profileArea->setVisible(mode == 0);
    m_maxFormHeight = mode == 0 ? kFullHeightTwips : kUpperHeightTwips;
    applySizeLimits();
    resize(width(), maximumHeight());

    // A refresh stores the mode again only where the capsule held something else (5 is shown and kept as 2).
    if (!m_binding.fillingGui || GetGuiValFromCapsule(m_binding.map.ModePar) != mode)
        PutGuiValToCapsule(m_binding.map.ModePar, mode);
}

void MainWindow::reductionModeSelected(int index)
{
    const int mode = LimitVal(index, 0, 1);
    {
        const QScopedValueRollback switching(m_switchingReduction, true);
        const bool hysteresis = mode == 1;
        m_binding.map.NumEditPar[5] = hysteresis ? 32 : 30;
        m_binding.map.NumEditPar[6] = hysteresis ? 33 : 31;
        m_numCaptions[5]->setText(m_lang.GetResText(FindProperty(m_binding.map.NumEditPar[5])->captionText));
        m_numCaptions[6]->setText(m_lang.GetResText(FindProperty(m_binding.map.NumEditPar[6])->captionText));
        m_numCaptions[5]->setCursorPosition(0);
        m_numCaptions[6]->setCursorPosition(0);
        for (int j : {5, 6}) {
            const PropertyInfo *shown = FindProperty(m_binding.map.NumEditPar[j]);
            m_numEdits[j]->setRange(shown->minimum, shown->maximum);
        }
    }
    if (!m_binding.fillingGui || GetGuiValFromCapsule(m_binding.map.ReductionPar) != mode)
        PutGuiValToCapsule(m_binding.map.ReductionPar, mode);
    showNumEdit(5, GetGuiValFromCapsule(m_binding.map.NumEditPar[5]));
    showNumEdit(6, GetGuiValFromCapsule(m_binding.map.NumEditPar[6]));
}

void MainWindow::sensorClicked(int box)
{
    std::int32_t v = RoundedValue(GetGuiValFromCapsule(kParTempSensors));
    const int state = m_tempSensors[box]->isChecked() ? 1 : 0;
    if (GetDecDigit(v, box) != state) {
        SetDecDigit(v, std::uint8_t(state), box);
        PutGuiValToCapsule(kParTempSensors, v);
        ShowParInGui(kParTempSensors);
    }
    RefreshGuiFromCapsule(2);
}

void MainWindow::numEditChanged(int j, double value, double previous)
{
    if (m_binding.fillingGui)
        return;
    if (j == 0) {
        changeNominalVoltage(value, previous);
        return;
    }
    if (m_switchingReduction)
        return;
    const int id = m_binding.map.NumEditPar[j];
    PutGuiValToCapsule(id, value);
    // Show what was stored: the capsule keeps whole raw units (25.25 °C is kept as 25.0).
    ShowParInGui(id);
}

// Nominal voltage change.

void MainWindow::changeNominalVoltage(double value, double previous)
{
    // One question at a time: a change while the dialog waits is not applied.
    if (raiseNominalVoltageDialog())
        return;

    m_spgKonvertResult = NominalVoltageDialog::kNoAnswer;
    m_nominalChangeSuperseded = false;
    QPointer<MainWindow> alive(this);
    QPointer<NominalVoltageDialog> dialog = new NominalVoltageDialog(m_lang, this);
    m_nominalVoltageDialog = dialog;
    {
        // The window stays usable while the user decides; the loop sleeps until an event comes.
        QEventLoop wait;
        connect(dialog, &NominalVoltageDialog::answered, &wait, [this, &wait](int answer) {
            m_spgKonvertResult = answer;
            wait.quit();
        });
        connect(dialog, &QObject::destroyed, &wait, &QEventLoop::quit);
        dialog->show();
        if (dialog->answer() == NominalVoltageDialog::kNoAnswer)
            wait.exec();
    }
    if (!alive)
        return;
    delete dialog;
    m_nominalVoltageDialog = nullptr;
    if (m_nominalChangeSuperseded) {
        m_nominalChangeSuperseded = false;
        return;
    }

    switch (m_spgKonvertResult) {
    case NominalVoltageDialog::kAdaptAll:
        PutGuiValToCapsule(kParNominalVoltage, value);
        convertVoltageValues(float(value / MaxVal(previous, kLowestNominalVoltage)));
        break;
    case NominalVoltageDialog::kNominalOnly:
        PutGuiValToCapsule(kParNominalVoltage, value);
        break;
    default:
        // Cancel, the close box, or a wait ended without an answer. Nothing of this change has been
        // stored yet, so the capsule still holds the previous nominal voltage (also where the editor
        // had limited an out-of-range value), and the modified mark stays as it is, including marks
        // from other edits made while the dialog waited.
        break;
    }
    RefreshGuiFromCapsule(0);
}

void MainWindow::convertVoltageValues(float ratio)
{
    auto raw = [this](int id) { return m_capsule.GetDataFromCapsule(HiByte(id), LoByte(id)); };
    auto convert = [this, ratio, &raw](int id) {
        const double scaled = RoundHalfEven(double(ratio) * raw(id));
        // The capsule keeps 0..65535; a value that leaves the range stops at its limit.
        m_capsule.PutDataToCapsule(HiByte(id), LoByte(id), std::int32_t(LimitVal(scaled, 0.0, 65535.0)));
    };
    convert(kParOverVoltage);
    // Every section and every slot, also those beyond the section's count: a condition that comes back
    // into use must fit the new nominal voltage as well.
    for (int section = 1; section <= kSectionCount; ++section) {
        const int base = SectionBaseId(section);
        convert(base + kSecMaxVoltage);
        for (int k = 0; k < kMaxConditions; ++k) {
            const int typeId = base + kSecFirstCondition + 3 * k;
            const int type = raw(typeId);
            if (std::find(std::begin(kVoltageCondTypes), std::end(kVoltageCondTypes), type) != std::end(kVoltageCondTypes))
                convert(typeId + 1);
        }
    }
}

bool MainWindow::raiseNominalVoltageDialog()
{
    if (!m_nominalVoltageDialog)
        return false;
    m_nominalVoltageDialog->bringToFront();
    return true;
}

} // namespace kw
