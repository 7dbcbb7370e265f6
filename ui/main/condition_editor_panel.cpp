/*
 * Edits the forward conditions of the current section through a list of types to add and a fixed
 * set of rows that are shown or hidden by the stored count. The constructor builds the widgets,
 * and fillTypeList() then fills the list and connects the handlers, so the panel reacts to input
 * only after that call. User edits are written to the capsule through ProfileBinding, followed by
 * a refresh; showProperty() is the way back, putting one stored property into its row. Rows are
 * numbered from 1, so index 0 of the widget arrays stays null.
 */
#include "condition_editor_panel.h"

#include "capsule.h"
#include "editor_layout.h"
#include "messages.h"
#include "num_edit.h"
#include "profile_binding.h"
#include "property_labels.h"
#include "property_values.h"
#include "string_table.h"
#include "toggle_switch.h"
#include "value_helpers.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace kw {

namespace {
// The header gives m_texts and m_values 6 places and m_links 5, with index 0 unused, so this may
// not exceed 5.
constexpr int kMaxConditions = kConditionsPerSection;
constexpr int kAddConditionStep = 4795;    ///< "Add condition: %1", the undo step
constexpr int kRemoveConditionStep = 4796; ///< "Remove condition %1"
} // namespace

ConditionEditorPanel::ConditionEditorPanel(ProfileBinding &binding, int spacing, int rowHeight, QWidget *parent)
    : QWidget(parent), m_binding(binding)
{
    const Language &lang = m_binding.lang;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);

    auto *caption = new QLabel(lang.GetResText(1206));
    caption->setObjectName(QStringLiteral("LabelWechselBed"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption, 0, Qt::AlignLeft);

    auto *conditions = new QGridLayout;
    conditions->setHorizontalSpacing(spacing * 2);
    conditions->setVerticalSpacing(0);
    m_typeList = new QListWidget;
    m_typeList->setObjectName(QStringLiteral("BedingTypVW"));
    m_typeList->setToolTip(lang.GetResText(3200));
    setHelpContext(m_typeList, kHelpConditionTypes);
    conditions->addWidget(m_typeList, 0, 0, 10, 1);
    for (int k = 1; k <= kMaxConditions; ++k)
        addRow(conditions, k, spacing, rowHeight);
    // Each condition takes two grid rows of half height, which lets a link sit across the border
    // between two conditions.
    for (int r = 0; r < 2 * kMaxConditions; ++r)
        conditions->setRowMinimumHeight(r, rowHeight / 2);
    conditions->setColumnStretch(0, 1);
    layout->addLayout(conditions);
}

void ConditionEditorPanel::addRow(QGridLayout *grid, int k, int spacing, int rowHeight)
{
    const Language &lang = m_binding.lang;
    QStringList captions;
    // Collects the possible captions so that the box can later be sized for the widest of them,
    // whatever type it shows.
    for (int i = 0; i < CondTypeTable::kSearched; ++i)
        captions << m_binding.capsule.condTypes().entry(i).caption;
    auto *text = makeCaptionBox(indexedName("BedVorwText", k), QString(), kHelpConditionTypes);
    text->setToolTip(lang.GetResText(3201));
    text->setFixedHeight(rowHeight - 2 * spacing);
    m_captionTexts.append({text, captions});
    auto *value = new NumEdit;
    value->setObjectName(indexedName("BedVorwWert", k));
    value->setLocale(LocaleOf(lang));
    // The map must name a known property for row k, as the result is used without a test. Range
    // and unit are set again in showProperty(), where the condition type is known.
    const PropertyInfo &valueRow = *FindProperty(m_binding.map.CondValuePar[k]);
    value->setDisplayDecimals(valueRow.decimals);
    value->setSingleStep(valueRow.step);
    value->setRange(valueRow.minimum, valueRow.maximum);
    value->setFixedWidth(twipsToPixels(this, 1100));
    setHelpContext(value, valueRow.helpTopic);
    m_texts[k] = text;
    m_values[k] = value;
    // Row k = 3 starts at grid row 4 and covers 4 and 5. Its link starts at grid row 5 and covers
    // 5 and 6, reaching into the upper half of condition 4.
    grid->addWidget(text, 2 * (k - 1), 1, 2, 1);
    grid->addWidget(value, 2 * (k - 1), 2, 2, 1);
    if (k < kMaxConditions) {
        auto *link = new ToggleSwitch;
        link->setObjectName(indexedName("AndOrButton", k));
        link->setOnText(lang.GetResText(1208));
        link->setOffText(lang.GetResText(1207));
        setHelpContext(link, kHelpConditionTypes);
        m_links[k] = link;
        grid->addWidget(link, 2 * (k - 1) + 1, 3, 2, 1, Qt::AlignVCenter);
    }
    // Rows keep their place while the ones above or below them are hidden.
    for (QWidget *w : std::initializer_list<QWidget *>{text, value, m_links[k < kMaxConditions ? k : 1]}) {
        // The last row has no link and names link 1 in its place, which merely sets that policy
        // twice. The pointer would be null if there were just one row.
        if (!w)
            continue;
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
}

// To be called once: a second call would append the types again and connect the handlers twice, so
// that one double click would add two conditions.
void ConditionEditorPanel::fillTypeList()
{
    const CondTypeTable &table = m_binding.capsule.condTypes();
    for (int i = 0; i < CondTypeTable::kSearched; ++i) {
        const CondTypeTable::Entry &entry = table.entry(i);
        // The first code at or above kEndCode ends the list; table entries after it are not
        // offered.
        if (entry.code >= CondTypeTable::kEndCode)
            break;
        auto *item = new QListWidgetItem(entry.caption, m_typeList);
        // The type code travels with the item, so adding a condition depends neither on the
        // position in the list nor on the translated caption.
        item->setData(Qt::UserRole, int(entry.code));
    }
    // The type list shows its captions whole.
    int listWidth = 0;
    for (int i = 0; i < m_typeList->count(); ++i)
        listWidth = std::max(listWidth, m_typeList->fontMetrics().horizontalAdvance(m_typeList->item(i)->text()));
    // Beside the widest caption this leaves room for a vertical scroll bar and the frame, since
    // the horizontal bar is switched off and could not reveal text that is cut off.
    m_typeList->setMinimumWidth(listWidth + m_typeList->verticalScrollBar()->sizeHint().width() + 4 * m_typeList->frameWidth() + 8);
    m_typeList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every type in sight, at any resolution: no scrolling to find one.
    int listHeight = 2 * m_typeList->frameWidth();
    for (int i = 0; i < m_typeList->count(); ++i)
        listHeight += m_typeList->sizeHintForRow(i);
    m_typeList->setMinimumHeight(listHeight);
    m_typeList->installEventFilter(this);
    connect(m_typeList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { addForwardCondition(item->data(Qt::UserRole).toInt()); });
    for (int k = 1; k <= kMaxConditions; ++k) {
        m_texts[k]->installEventFilter(this);
        connect(m_values[k], &NumEdit::changed, this, [this, k](double value, double) { valueChanged(k, value); });
        if (k < kMaxConditions)
            connect(m_links[k], &ToggleSwitch::toggled, this, [this, k](bool on) { linkChanged(k, on); });
    }
}

bool ConditionEditorPanel::showProperty(int id)
{
    if (SectionOfId(id) != m_binding.currentSection)
        return false;
    // GuiParMap names the section rows by their ids in section 1.
    const int mapped = id - m_binding.sectionBase();
    // The offset from section 1 has been taken off, so the count is compared with its id in
    // section 1, whatever section is current.
    if (mapped == SectionBaseId(1) + kSecForwardCount) {
        showConditionCount();
        return true;
    }
    const GuiParMap &map = m_binding.map;
    // While this guard lives, valueChanged() and linkChanged() return at once, so a value being
    // shown is not stored as if the user had entered it.
    const auto filling = m_binding.filling();
    for (int k = 1; k <= kMaxConditions; ++k) {
        if (mapped == map.CondTypePar[k]) {
            const auto type = std::int16_t(m_binding.wholeValue(id));
            m_texts[k]->setText(m_binding.capsule.condTypes().GetTextOfCondType(type, 0, 0));
            // A caption longer than the box then shows its beginning rather than its end.
            m_texts[k]->setCursorPosition(0);
            return true;
        }
        if (mapped == map.CondValuePar[k]) {
            // Unit and range follow the condition type, as the threshold's scale does.
            m_values[k]->setUnit(PropertyUnit(m_binding.capsule, id));
            // The range comes before the value: a range left from the former type could limit the
            // new value. Without a range for this property the present one stays.
            if (const std::optional<ShownRange> range = PropertyEditorRange(m_binding.capsule, id))
                m_values[k]->setRange(range->minimum, range->maximum);
            m_values[k]->setValue(m_binding.GetGuiValFromCapsule(id));
            return true;
        }
        if (k < kMaxConditions && mapped == map.CondLinkPar[k]) {
            const QSignalBlocker block(m_links[k]);
            m_links[k]->setChecked(m_binding.GetGuiValFromCapsule(id) != 0);
            return true;
        }
    }
    return false;
}

void ConditionEditorPanel::sectionChanged()
{
    // A disabled list takes neither double clicks nor keys, which closes both ways from this panel
    // to addForwardCondition().
    m_typeList->setEnabled(m_binding.currentSection != kSectionCount);
}

void ConditionEditorPanel::addForwardCondition(int type)
{
    const int countId = m_binding.sectionId(kSecForwardCount);
    // A stored count above the maximum is cut to it and so treated as full: 7 is taken as 5 with
    // five rows.
    const int n = RoundedValue(MinVal(double(kMaxConditions), m_binding.GetGuiValFromCapsule(countId)));
    if (n >= kMaxConditions) {
        m_binding.message(kMsgNoMoreConditions);
        return;
    }
    // A condition is three ids in a row: type, threshold, link to the next. So typeId + 1 is the
    // new threshold, and typeId - 1 is the link of the condition before it.
    const int typeId = m_binding.conditionTypeId(n + 1);
    m_binding.recordEdit(m_binding.lang.GetResText(kAddConditionStep).arg(CondTypeName(type, m_binding.lang)), [&] {
        m_binding.PutGuiValToCapsule(countId, n + 1);
        // The type goes in before the threshold, whose scale depends on it.
        m_binding.PutGuiValToCapsule(typeId, type);
        m_binding.PutGuiValToCapsule(typeId + 1, 0);
        if (n >= 1)
            m_binding.PutGuiValToCapsule(typeId - 1, 0); // the new condition joins the former last one by OR
    });
    m_binding.refresh(1);
}

void ConditionEditorPanel::RemoveForwardCondition(int k)
{
    const int countId = m_binding.sectionId(kSecForwardCount);
    const int n = RoundedValue(MinVal(double(kMaxConditions), m_binding.GetGuiValFromCapsule(countId)));
    // Slots beyond the count are not in use, so a call for one of them, or with a count of 0,
    // changes nothing.
    if (k < 1 || k > n)
        return;
    Capsule &capsule = m_binding.capsule;
    auto raw = [this](int id) { return m_binding.raw(id); };
    m_binding.recordEdit(m_binding.lang.GetResText(kRemoveConditionStep).arg(k), [&] {
        // Closes the gap from below: removing 2 of 4 copies condition 3 into slot 2, then 4 into
        // slot 3, and the count becomes 3. Going upwards matters, as each slot must be read before
        // it is overwritten. Removing the last condition skips the loop, and its old data stays
        // beyond the count.
        for (int j = k; j <= n - 1; ++j) {
            const int type = m_binding.conditionTypeId(j);
            const int value = type + 1;
            m_binding.PutGuiValToCapsule(type, raw(type + 3));
            // The threshold moves unchanged, with the scale it had.
            capsule.PutScaleToPar(HiByte(value), LoByte(value), capsule.GetScaleOfPar(HiByte(value + 3), LoByte(value + 3)));
            // Copied as the raw number, not as a displayed value, to match the scale copied just
            // before.
            capsule.PutDataToCapsule(HiByte(value), LoByte(value), raw(value + 3));
            // The link moves with its condition: value + 4 is the link of slot j + 1. With two
            // conditions, one remains and needs no link; at j = 4 the source would be slot 5,
            // which has no link.
            if (n >= 3 && j < 4)
                capsule.PutDataToCapsule(HiByte(value + 1), LoByte(value + 1), raw(value + 4));
        }
        m_binding.PutGuiValToCapsule(countId, n - 1);
    });
    m_binding.refresh(1);
}

void ConditionEditorPanel::valueChanged(int k, double value)
{
    if (m_binding.fillingGui)
        return;
    // The map holds ids of section 1; adding the section's offset leads to the current section.
    m_binding.PutGuiValToCapsule(m_binding.map.CondValuePar[k] + m_binding.sectionBase(), value);
    m_binding.refresh(1);
}

void ConditionEditorPanel::linkChanged(int k, bool on)
{
    if (m_binding.fillingGui)
        return;
    m_binding.PutGuiValToCapsule(m_binding.map.CondLinkPar[k] + m_binding.sectionBase(), on ? 1 : 0);
    m_binding.refresh(1);
}

void ConditionEditorPanel::showConditionCount()
{
    const int n = m_binding.wholeValue(m_binding.sectionId(kSecForwardCount));
    // A link shows only between two visible rows: a count of 3 shows rows 1 to 3 and links 1 and
    // 2.
    for (int k = 1; k <= kMaxConditions; ++k) {
        m_texts[k]->setVisible(k <= n);
        m_values[k]->setVisible(k <= n);
        if (k < kMaxConditions)
            m_links[k]->setVisible(k < n);
    }
}

bool ConditionEditorPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_typeList && event->type() == QEvent::KeyPress) {
        // Enter or Space adds the selected condition, as a double click does.
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Without a current item there is no type to add, and the key takes its normal course
        // through the list.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && m_typeList->currentItem()) {
            addForwardCondition(m_typeList->currentItem()->data(Qt::UserRole).toInt());
            return true;
        }
    }
    // Of the row widgets only the caption boxes carry this filter, so a double click in a
    // threshold keeps its usual effect of selecting text.
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int k = 1; k <= kMaxConditions; ++k) {
            if (watched == m_texts[k]) {
                RemoveForwardCondition(k);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kw
