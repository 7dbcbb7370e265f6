#pragma once

#include "nominal_voltage_dialog.h"
#include "profile_binding.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace kw {

class Capsule;
class ConditionEditorPanel;
class GeneralSettingsPanel;
class Language;
class MessageSink;
class OperationPanel;
class SectionEditorPanel;
struct OpenProfile;

/// The profile editor behind the window's panels: it makes the panels on one binding to the capsule,
/// shows properties in them, stores what the user edits, finds a property's field, and runs the
/// nominal-voltage change with its question. The window lays the panels out.
class EditorController : public QObject
{
    Q_OBJECT

public:
    /// window: the main window, which holds the panels and is the parent of the nominal-voltage dialog.
    EditorController(Capsule &capsule, OpenProfile &profile, const Language &lang, MessageSink &messages,
                     QWidget *window);

    /// Makes the four panels; spacing and conditionRowHeight in pixels.
    void createPanels(int spacing, int conditionRowHeight);
    GeneralSettingsPanel *general() const { return m_general; }
    OperationPanel *operation() const { return m_operation; }
    SectionEditorPanel *sections() const { return m_sections; }
    ConditionEditorPanel *conditions() const { return m_conditions; }
    /// Makes every caption box wide enough for the longest of its texts in the font it carries.
    void fitCaptionBoxes();
    /// Once the window is built: the first section and the condition types.
    void start();

    /// Where the editors' edits go to be undone.
    void setEditRecorder(ProfileEditRecorder recorder);
    void PutGuiValToCapsule(int id, double value);
    double GetGuiValFromCapsule(int id) const;
    /// Shows the capsule in the panels: mode 0 everything, 1 the current section.
    void RefreshGuiFromCapsule(int mode);
    bool ShowParInGui(int id);
    /// Shows property id: its section, and the focus on its field.
    void focusProperty(int id);

    /// SpgKonvertResult: the last answer of the nominal-voltage dialog (NominalVoltageDialog::Answer).
    int SpgKonvertResult() const { return m_spgKonvertResult; }
    /// The nominal-voltage dialog while it waits for its answer, null otherwise.
    NominalVoltageDialog *nominalVoltageDialog() const { return m_nominalVoltageDialog; }
    /// Brings a waiting nominal-voltage dialog to the front; false when none waits.
    bool raiseNominalVoltageDialog();

signals:
    /// The panels show the capsule afresh (mode as RefreshGuiFromCapsule): views that follow the profile
    /// follow it too.
    void profileShown(int mode);
    /// A value the user edited was stored.
    void valueStored();
    /// The operation panel shows mode (0 Auto, 1 Booster, 2 CAN).
    void operationModeShown(int mode);

private:
    void changeNominalVoltage(double value, double previous);
    /// Waits, with the window usable, for the nominal-voltage dialog's answer; false when the window
    /// went away meanwhile.
    bool waitForNominalVoltageAnswer();
    /// Scales every voltage of the profile but the nominal voltage by ratio (all sections, all slots).
    void convertVoltageValues(float ratio);

    Capsule &m_capsule;
    const Language &m_lang;
    QWidget *m_window;
    ProfileBinding m_binding;
    GeneralSettingsPanel *m_general = nullptr;
    OperationPanel *m_operation = nullptr;
    SectionEditorPanel *m_sections = nullptr;
    ConditionEditorPanel *m_conditions = nullptr;

    int m_spgKonvertResult = 0; ///< SpgKonvertResult
    QPointer<NominalVoltageDialog> m_nominalVoltageDialog;
    /// A whole profile was shown while the dialog waited: the change belongs to a profile that is gone.
    bool m_nominalChangeSuperseded = false;
};

} // namespace kw
