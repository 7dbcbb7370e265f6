/*
 * Lays out the editors of the operation mode and of the shutdown limits from the property table,
 * and ties the mode combo box to the capsule. A choice by the user and a refresh through
 * showProperty() both end in operationModeSelected(), which shows or hides the booster rows,
 * announces the mode and stores it through the binding.
 */
#include "operation_panel.h"

#include "editor_layout.h"
#include "num_edit.h"
#include "profile_binding.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kw {

namespace {
constexpr int kBatteryTemperatureEdit = 7;
constexpr int kBoosterEdits[] = {12, 13};
} // namespace

OperationPanel::OperationPanel(ProfileBinding &binding, int spacing, QWidget *parent) : EditorPanel(binding, parent)
{
    const Language &lang = m_binding.lang;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2 * spacing);

    auto *modeArea = new QWidget;
    QGridLayout *mode = makeArea(modeArea, "LabelBetrArt", lang.GetResText(1120), spacing);
    const PropertyInfo &p = *FindProperty(kParOperationMode);
    QLineEdit *caption = makeCaptionBox(QLatin1String(p.captionName), lang.GetResText(p.captionText), p.helpTopic);
    m_captionTexts.append({caption, {caption->text()}});
    m_operationMode = new QComboBox;
    m_operationMode->setObjectName(QStringLiteral("ComboBetriebsart"));
    // An item's position is the value stored for it, so the order here must match the codes 0, 1
    // and 2.
    m_operationMode->addItems({lang.GetResText(1122), lang.GetResText(1123), lang.GetResText(1124)});
    setHelpContext(m_operationMode, kHelpOperationMode);
    mode->addWidget(caption, 0, 0);
    mode->addWidget(m_operationMode, 0, 1);
    // Connected after the items are added: the first item put into an empty combo box changes the
    // current index, which would run the slot before the booster editors exist.
    connect(m_operationMode, &QComboBox::currentIndexChanged, this, &OperationPanel::operationModeSelected);

    auto *shutdownArea = new QWidget;
    QGridLayout *shutdown = makeArea(shutdownArea, "LabelSicherAbschalt", lang.GetResText(1140), spacing);
    // Row 0 of the mode area already holds the combo box.
    int modeRow = 1;
    int shutdownRow = 0;
    for (const PropertyInfo &row : GeneralProperties()) {
        if (row.area == PropertyArea::OperationMode && row.hasEditor())
            addNumEditRow(mode, modeRow++, row.id);
        else if (row.area == PropertyArea::Shutdown && row.hasEditor())
            addNumEditRow(shutdown, shutdownRow++, row.id);
    }
    mode->setColumnStretch(0, 1);
    shutdown->setColumnStretch(0, 1);
    layout->addWidget(modeArea);
    layout->addWidget(shutdownArea);
    layout->addStretch(1);
}

bool OperationPanel::showProperty(int id)
{
    if (id == m_binding.map.ModePar) {
        const int index = int(LimitVal(m_binding.GetGuiValFromCapsule(id), 0.0, 2.0));
        // With signals blocked the slot is called by hand below, so it runs exactly once, also
        // when the index stays the same and the combo box would emit nothing.
        const QSignalBlocker block(m_operationMode);
        m_operationMode->setCurrentIndex(index);
        operationModeSelected(index);
        return true;
    }
    return EditorPanel::showProperty(id);
}

void OperationPanel::setSensorDependentEnabled(bool enabled)
{
    editor(kBatteryTemperatureEdit)->setEnabled(enabled);
}

void OperationPanel::operationModeSelected(int index)
{
    const int mode = LimitVal(index, 0, 2);
    for (int j : kBoosterEdits) {
        editorCaption(j)->setVisible(mode == 1);
        editor(j)->setVisible(mode == 1);
    }
    emit operationModeShown(mode);
    // A refresh stores the mode again only where the capsule held something else (5 is shown and kept as 2).
    const int modePar = m_binding.map.ModePar;
    if (!m_binding.fillingGui || m_binding.GetGuiValFromCapsule(modePar) != mode)
        m_binding.PutGuiValToCapsule(modePar, mode);
}

} // namespace kw
