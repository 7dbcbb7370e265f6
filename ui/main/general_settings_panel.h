#pragma once

#include "editor_panel.h"

#include <array>

class QCheckBox;
class QComboBox;

namespace kw {

/// The general settings (`LabelAllg`): nominal voltage, temperature coefficient and its reference
/// temperature, the active temperature sensors, the maximum mains current, and the temperature
/// reduction mode with its two values (Derating or Hysteresis).
class GeneralSettingsPanel : public EditorPanel
{
    Q_OBJECT

public:
    GeneralSettingsPanel(ProfileBinding &binding, int spacing, QWidget *parent = nullptr);

    bool showProperty(int id) override;
    /// Without an active sensor nothing temperature-related can be edited.
    void setSensorDependentEnabled(bool enabled);
    /// The maximum mains current has no meaning in CAN mode.
    void setMainsCurrentVisible(bool visible);

signals:
    /// The user changed the nominal voltage (not stored yet: the window asks how to adapt the profile).
    void nominalVoltageEdited(double value, double previous);

protected:
    void editorChanged(int j, double value, double previous) override;

private:
    void reductionModeSelected(int index);
    void sensorClicked(int box);

    std::array<QCheckBox *, 3> m_sensors{};
    QComboBox *m_reductionMode = nullptr;
    bool m_switchingReduction = false; ///< SwitchingReduction
};

} // namespace kw
