#include "editor_controller.h"

#include "capsule.h"
#include "condition_editor_panel.h"
#include "general_settings_panel.h"
#include "operation_panel.h"
#include "editor_layout.h"
#include "property_labels.h"
#include "property_values.h"
#include "section_editor_panel.h"
#include "messages.h"
#include "num_edit.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QEventLoop>
#include <QLineEdit>

#include <algorithm>

namespace kw {

namespace {

constexpr int kLastSpecialId = kParShutdownTime; ///< ids up to here are shown by the general areas
constexpr double kLowestNominalVoltage = 12;
constexpr int kAdaptAllStep = 4798; ///< "%1 (all values adapted)", the undo step

} // namespace

EditorController::EditorController(Capsule &capsule, OpenProfile &profile, const Language &lang, MessageSink &messages,
                                   QWidget *window)
    : QObject(window), m_capsule(capsule), m_lang(lang), m_window(window), m_binding(capsule, profile, lang)
{
    m_binding.refresh = [this](int mode) { RefreshGuiFromCapsule(mode); };
    m_binding.message = [&messages](int code) { return messages.ShowMessageByCode(code, QString()); };
    m_binding.stored = [this] { emit valueStored(); };
}

void EditorController::createPanels(int spacing, int conditionRowHeight)
{
    m_general = new GeneralSettingsPanel(m_binding, spacing);
    m_operation = new OperationPanel(m_binding, spacing);
    m_sections = new SectionEditorPanel(m_binding, spacing);
    m_conditions = new ConditionEditorPanel(m_binding, spacing, conditionRowHeight);
    connect(m_general, &GeneralSettingsPanel::nominalVoltageEdited, this, &EditorController::changeNominalVoltage);
    connect(m_operation, &OperationPanel::operationModeShown, this, [this](int mode) {
        m_general->setMainsCurrentVisible(mode != 2);
        emit operationModeShown(mode);
    });
    connect(m_sections, &SectionEditorPanel::sectionSelected, this, [this] {
        m_conditions->sectionChanged();
        RefreshGuiFromCapsule(1);
    });
    // While the nominal-voltage dialog waits, its editor takes no input and points to the dialog.
    m_general->editor(0)->setInputGuard([this] { return !raiseNominalVoltageDialog(); });
}

void EditorController::fitCaptionBoxes()
{
    QList<std::pair<QLineEdit *, QStringList>> boxes = m_general->captionTexts();
    boxes << m_operation->captionTexts() << m_sections->captionTexts() << m_conditions->captionTexts();
    for (const auto &[box, texts] : boxes) {
        int width = 0;
        for (const QString &t : texts)
            width = std::max(width, box->fontMetrics().horizontalAdvance(t));
        box->setMinimumWidth(width + 12); // frame and text margins of the line edit
    }
}

void EditorController::start()
{
    m_sections->start();
    m_conditions->fillTypeList();
}

void EditorController::setEditRecorder(ProfileEditRecorder recorder)
{
    m_binding.record = std::move(recorder);
}

void EditorController::PutGuiValToCapsule(int id, double value)
{
    m_binding.PutGuiValToCapsule(id, value);
}

double EditorController::GetGuiValFromCapsule(int id) const
{
    return m_binding.GetGuiValFromCapsule(id);
}

void EditorController::RefreshGuiFromCapsule(int mode)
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
    m_general->setSensorDependentEnabled(anySensor);
    m_operation->setSensorDependentEnabled(anySensor);
    emit profileShown(mode);
}

bool EditorController::ShowParInGui(int id)
{
    if (id <= kLastSpecialId) {
        const bool general = m_general->showProperty(id);
        return m_operation->showProperty(id) || general;
    }

    if (SectionOfId(id) != m_binding.currentSection)
        return false;
    if (m_sections->showProperty(id))
        return true;
    return m_conditions->showProperty(id);
}

void EditorController::focusProperty(int id)
{
    const bool inSection = id > kLastGeneralId;
    if (inSection)
        m_sections->showSection(SectionOfId(id));
    // The map holds the ids of the general rows and those of section 1.
    const int mapped = inSection ? id - m_binding.sectionBase() : id;
    const GuiParMap &map = m_binding.map;
    QWidget *field = nullptr;
    auto look = [this, mapped, &field](const auto &ids, const char *name) {
        for (std::size_t i = 0; i < ids.size() && !field; ++i) {
            if (ids[i] == mapped && mapped != 0)
                field = m_window->findChild<QWidget *>(indexedName(name, int(i)));
        }
    };
    look(map.NumEditPar, "CWNumEdit1");
    look(map.TempSensPar, "CheckTempSens");
    look(map.SectionLimitPar, "num1");
    look(map.StatusLedPar, "LEDButton");
    look(map.CondValuePar, "BedVorwWert");
    look(map.CondTypePar, "BedVorwText");
    if (!field && mapped == map.ModePar)
        field = m_window->findChild<QWidget *>(QStringLiteral("ComboBetriebsart"));
    if (!field && mapped == map.ReductionPar)
        field = m_window->findChild<QWidget *>(QStringLiteral("Reduktions_art"));
    m_window->activateWindow();
    if (field && field->isVisible())
        field->setFocus(Qt::OtherFocusReason);
}

// Nominal voltage change.

void EditorController::changeNominalVoltage(double value, double previous)
{
    // One question at a time: a change while the dialog waits is not applied.
    if (raiseNominalVoltageDialog())
        return;

    if (!waitForNominalVoltageAnswer())
        return; // the window went away meanwhile
    if (m_nominalChangeSuperseded) {
        m_nominalChangeSuperseded = false;
        return;
    }

    switch (m_spgKonvertResult) {
    case NominalVoltageDialog::kAdaptAll:
        // One step to undo: the nominal voltage with every voltage it carried along.
        m_binding.recordEdit(m_lang.GetResText(kAdaptAllStep).arg(PropertyName(m_lang, kParNominalVoltage)), [&] {
            PutGuiValToCapsule(kParNominalVoltage, value);
            convertVoltageValues(float(value / MaxVal(previous, kLowestNominalVoltage)));
        });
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

bool EditorController::waitForNominalVoltageAnswer()
{
    m_spgKonvertResult = NominalVoltageDialog::kNoAnswer;
    m_nominalChangeSuperseded = false;
    QPointer<EditorController> alive(this);
    QPointer<NominalVoltageDialog> dialog = new NominalVoltageDialog(m_lang, m_window);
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
        return false;
    delete dialog;
    m_nominalVoltageDialog = nullptr;
    return true;
}

void EditorController::convertVoltageValues(float ratio)
{
    // Every voltage of the profile but the nominal voltage itself: the shutdown limit, the sections'
    // limits, and the voltage thresholds of every condition slot, also those beyond the section's count
    // (a condition that comes back into use must fit the new nominal voltage as well).
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    while (m_capsule.GetNextPar(hi, lo, hi, lo)) {
        const int id = MakeParID(hi, lo);
        if (id != kParNominalVoltage && IsVoltageProperty(m_capsule, id))
            m_capsule.PutDataToCapsule(hi, lo, RawTimesRatio(m_capsule.GetDataFromCapsule(hi, lo), double(ratio)));
    }
}

bool EditorController::raiseNominalVoltageDialog()
{
    if (!m_nominalVoltageDialog)
        return false;
    m_nominalVoltageDialog->bringToFront();
    return true;
}

} // namespace kw
