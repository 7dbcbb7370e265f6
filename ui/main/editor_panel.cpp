/*
 * Builds rows of numeric editors from the property table and carries values both ways between them
 * and the capsule. Editors and captions are kept under the editor number from the table, and the
 * binding's map tells which property each number stands for. An edit goes to the capsule and is
 * then read back into the field, while a fill guard keeps displayed values from being stored as
 * edits.
 */
#include "editor_panel.h"

#include "editor_layout.h"
#include "num_edit.h"
#include "profile_binding.h"
#include "property_values.h"
#include "string_table.h"

#include <QGridLayout>
#include <QLineEdit>

namespace kw {

EditorPanel::EditorPanel(ProfileBinding &binding, QWidget *parent) : QWidget(parent), m_binding(binding) {}

NumEdit *EditorPanel::editor(int j) const
{
    // find() rather than [], which would insert a null editor for showProperty() to trip over
    // later.
    const auto found = m_editors.find(j);
    return found == m_editors.end() ? nullptr : found->second;
}

QLineEdit *EditorPanel::editorCaption(int j) const
{
    const auto found = m_captions.find(j);
    return found == m_captions.end() ? nullptr : found->second;
}

NumEdit *EditorPanel::addNumEditRow(QGridLayout *grid, int row, int id)
{
    // The result is dereferenced unchecked, so id must be in the property table.
    const PropertyInfo &p = *FindProperty(id);
    QLineEdit *caption = makeCaptionBox(QLatin1String(p.captionName), m_binding.lang.GetResText(p.captionText), p.helpTopic);
    m_captionTexts.append({caption, {caption->text()}});
    auto *edit = new NumEdit;
    edit->setObjectName(indexedName("CWNumEdit1", p.editor));
    edit->setLocale(LocaleOf(m_binding.lang));
    edit->setDisplayDecimals(p.decimals);
    edit->setSingleStep(p.step);
    edit->setRange(p.minimum, p.maximum);
    edit->setUnit(QString::fromUtf8(p.unit));
    edit->setFixedWidth(twipsToPixels(this, 1100));
    setHelpContext(edit, p.helpTopic);
    m_editors[p.editor] = edit;
    m_captions[p.editor] = caption;
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row, 1);
    const int j = p.editor;
    // Connected last, so setting the range and step above cannot reach editorChanged(). The lambda
    // takes j by value because it outlives this call.
    connect(edit, &NumEdit::changed, this, [this, j](double value, double previous) { editorChanged(j, value, previous); });
    return edit;
}

bool EditorPanel::showProperty(int id)
{
    bool shown = false;
    for (const auto &[j, edit] : m_editors) {
        if (m_binding.map.NumEditPar[j] == id) {
            showEditor(j, m_binding.GetGuiValFromCapsule(id));
            shown = true;
        }
    }
    return shown;
}

void EditorPanel::showEditor(int j, double value)
{
    // Held until the function returns, so a change signalled by setValue() finds fillingGui set
    // and editorChanged() ignores it. j must be an editor of this panel.
    const auto filling = m_binding.filling();
    editor(j)->setValue(value);
}

void EditorPanel::editorChanged(int j, double value, double)
{
    if (m_binding.fillingGui)
        return;
    const int id = m_binding.map.NumEditPar[j];
    m_binding.PutGuiValToCapsule(id, value);
    // Show what was stored: the capsule keeps whole raw units (25.25 °C is kept as 25.0).
    showProperty(id);
}

} // namespace kw
