#pragma once

#include "editor_panel.h"

class QComboBox;

namespace kw {

/// The operation mode (`LabelBetrArt`: Auto, Booster or CAN, with the booster's two thresholds) and
/// the emergency shutdown limits (`LabelSicherAbschalt`).
class OperationPanel : public EditorPanel
{
    Q_OBJECT

public:
    OperationPanel(ProfileBinding &binding, int spacing, QWidget *parent = nullptr);

    bool showProperty(int id) override;
    /// The battery temperature limit needs an active sensor.
    void setSensorDependentEnabled(bool enabled);

signals:
    /// The operation mode now shown (0 Auto, 1 Booster, 2 CAN): the window adapts its layout.
    void operationModeShown(int mode);

private:
    void operationModeSelected(int index);

    QComboBox *m_operationMode = nullptr;
};

} // namespace kw
