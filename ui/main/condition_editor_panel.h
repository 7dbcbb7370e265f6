#pragma once

#include <QStringList>
#include <QWidget>

#include <array>
#include <utility>

class QGridLayout;
class QLineEdit;
class QListWidget;

namespace kw {

class NumEdit;
class ProfileBinding;
class ToggleSwitch;

/// The forward transition conditions of the current section: the condition-type list
/// (`BedingTypVW`) and up to five rows of type (`BedVorwText`), threshold (`BedVorwWert`) and the
/// AND/OR links between them (`AndOrButton`). A double click (or Enter or Space) on a type adds it; a
/// double click on a row removes it.
class ConditionEditorPanel : public QWidget
{
    Q_OBJECT

public:
    /// spacing, rowHeight: pixels of the window's layout grid.
    ConditionEditorPanel(ProfileBinding &binding, int spacing, int rowHeight, QWidget *parent = nullptr);

    /// Fills the type list from the capsule's condition-type table.
    void fillTypeList();
    /// Shows a condition row (or the count) of the current section; false when id is none of them.
    bool showProperty(int id);
    /// The section changed: the last section takes no new conditions.
    void sectionChanged();

    void addForwardCondition(int type);
    void RemoveForwardCondition(int k);

    /// Caption boxes and the texts they must have room for, to be sized in the window's font.
    QList<std::pair<QLineEdit *, QStringList>> captionTexts() const { return m_captionTexts; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// The type box, threshold and (below it) the link to the next of condition row k.
    void addRow(QGridLayout *grid, int k, int spacing, int rowHeight);
    void showConditionCount();
    void valueChanged(int k, double value);
    void linkChanged(int k, bool on);

    ProfileBinding &m_binding;
    QListWidget *m_typeList = nullptr;
    std::array<QLineEdit *, 6> m_texts{};
    std::array<NumEdit *, 6> m_values{};
    std::array<ToggleSwitch *, 5> m_links{};
    QList<std::pair<QLineEdit *, QStringList>> m_captionTexts;
};

} // namespace kw
