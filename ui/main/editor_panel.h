#pragma once

#include <QStringList>
#include <QWidget>

#include <map>
#include <utility>

class QGridLayout;
class QLineEdit;

namespace kw {

class NumEdit;
class ProfileBinding;

/// An area of general editors (`CWNumEdit1` rows with their caption boxes), bound to the capsule
/// through the property table and GuiParMap.
class EditorPanel : public QWidget
{
    Q_OBJECT

public:
    EditorPanel(ProfileBinding &binding, QWidget *parent = nullptr);

    /// CWNumEdit1 j and its caption box, when this panel holds it; null otherwise.
    NumEdit *editor(int j) const;
    QLineEdit *editorCaption(int j) const;
    /// Shows property id in this panel's control; false when none shows it.
    virtual bool showProperty(int id);

    /// Caption boxes and the texts they must have room for, to be sized in the window's font.
    QList<std::pair<QLineEdit *, QStringList>> captionTexts() const { return m_captionTexts; }

protected:
    /// A caption box and the numeric editor of property id in row of grid.
    NumEdit *addNumEditRow(QGridLayout *grid, int row, int id);
    /// Shows value in editor j without writing it back (even where the editor limits it).
    void showEditor(int j, double value);
    /// The user changed editor j: store the value and show what was stored.
    virtual void editorChanged(int j, double value, double previous);

    ProfileBinding &m_binding;
    std::map<int, NumEdit *> m_editors;
    std::map<int, QLineEdit *> m_captions;
    QList<std::pair<QLineEdit *, QStringList>> m_captionTexts;
};

} // namespace kw
