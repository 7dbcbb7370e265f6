/*
 * Lists the findings of a profile check, either as a plain check list or as a question before a
 * send. Both uses share the same widgets: showButtonsOf picks the buttons and the default one, and
 * showFindings fills the list and the line above it. For the question, askToSend waits in an event
 * loop of its own until the dialog finishes or a double click calls letGoOfTheSend. That call
 * turns the same window into a modeless check list, and the state it leaves in m_letGo decides
 * both the answer and the later texts.
 */
#include "findings_dialog.h"

#include "string_table.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kw {

namespace {

/// Measures a row at its column's width, so that a long finding gets the lines it needs: the tree
/// view alone would measure it on one line and end it in "...".
class WrappingDelegate : public QStyledItemDelegate
{
public:
    explicit WrappingDelegate(QTreeView *view) : QStyledItemDelegate(view), m_view(view) {}

    // Lays the text out at the real column width and adds the padding that the style gives a
    // single line. With a one-line hint of 20, a font height of 16 and wrapped text 48 high, the
    // row becomes 48 + 20 - 16 = 52.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // Both sides lose the focus frame margin plus one pixel: a margin of 2 takes 6 off, so a
        // column of 300 wraps at 294.
        const int margin = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1);
        // A column narrower than its margins would give a width of zero or less.
        const int width = std::max(1, m_view->columnWidth(index.column()) - margin);
        // The height is large enough to leave the width as the only limit on the layout.
        const QRect text = item.fontMetrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, item.text);
        const QSize single = QStyledItemDelegate::sizeHint(option, index);
        return {single.width(), std::max(single.height(), text.height() + single.height() - item.fontMetrics.height())};
    }

private:
    QTreeView *m_view;
};

} // namespace

namespace {

constexpr int kCaption = 4367;
constexpr int kNoFindings = 4368;
constexpr int kSendAnyway = 4369;
constexpr int kWarning = 4460;
constexpr int kNote = 4461;
constexpr int kBeforeSend = 4372;
constexpr int kClose = 4354;
constexpr int kCancel = 3107;
constexpr int kSectionHead = 4355;
constexpr int kGeneral = 4362;
constexpr int kSeverityHead = 4515;
constexpr int kFindingHead = 4375;
constexpr int kNothingSent = 4775;
constexpr int kCheckAgain = 4776;

QPushButton *addButton(QDialogButtonBox *box, const QString &text, QDialogButtonBox::ButtonRole role, const char *name)
{
    QPushButton *button = box->addButton(text, role);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

FindingsDialog::FindingsDialog(const QList<ProfileFinding> &findings, Purpose purpose, const Language &lang,
                               QWidget *parent)
    : QDialog(parent), m_purpose(purpose), m_lang(lang)
{
    setObjectName(QStringLiteral("FindingsDialog"));
    setWindowTitle(lang.GetResText(kCaption));
    resize(720, 360);
    m_intro = new QLabel(this);
    m_intro->setObjectName(QStringLiteral("FindingsSummary"));
    m_intro->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("FindingsList"));
    m_list->setRootIsDecorated(false);
    // A finding is read in full: long texts wrap instead of ending in "...".
    m_list->setWordWrap(true);
    m_list->setUniformRowHeights(false);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setHeaderLabels({lang.GetResText(kSeverityHead), lang.GetResText(kSectionHead), lang.GetResText(kFindingHead)});
    // The view does not take ownership of a column delegate; the list passed as its parent deletes
    // it.
    m_list->setItemDelegateForColumn(2, new WrappingDelegate(m_list));
    m_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Row heights are measured at the columns' widths: a wider or narrower finding column wraps anew.
    connect(m_list->header(), &QHeaderView::sectionResized, m_list, [list = m_list] { list->doItemsLayout(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // The id sits in column 0 whichever column was clicked. 0 marks a finding without a
        // property, so there is no field to show.
        const int id = item->data(0, Qt::UserRole).toInt();
        if (id == 0)
            return;
        // The question is let go before the signal goes out, so the window is no longer modal when
        // the receiver shows the field. From then on the purpose is Check, and further double
        // clicks only emit.
        if (m_purpose == Purpose::BeforeSend)
            letGoOfTheSend();
        emit propertyRequested(id);
    });

    auto *buttons = new QDialogButtonBox(this);
    // All four buttons are created for either purpose, because the purpose can change while the
    // window is open.
    m_checkAgain = addButton(buttons, lang.GetResText(kCheckAgain), QDialogButtonBox::ActionRole, "CheckAgainButton");
    m_send = addButton(buttons, lang.GetResText(kSendAnyway), QDialogButtonBox::AcceptRole, "SendAnywayButton");
    m_cancel = addButton(buttons, lang.GetResText(kCancel), QDialogButtonBox::RejectRole, "CancelButton");
    m_close = addButton(buttons, lang.GetResText(kClose), QDialogButtonBox::RejectRole, "CloseButton");
    connect(m_checkAgain, &QPushButton::clicked, this, &FindingsDialog::checkAgain);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_intro);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    showButtonsOf(purpose);
    showFindings(findings);
}

void FindingsDialog::showButtonsOf(Purpose purpose)
{
    const bool beforeSend = purpose == Purpose::BeforeSend;
    m_send->setVisible(beforeSend);
    m_cancel->setVisible(beforeSend);
    m_close->setVisible(!beforeSend);
    // Check again also needs a recheck function. None is set yet when the constructor calls this,
    // so setRecheck calls it again.
    m_checkAgain->setVisible(!beforeSend && m_recheck);
    // Before a send, nothing goes out by a slip of the Enter key.
    (beforeSend ? m_cancel : m_close)->setDefault(true);
}

void FindingsDialog::setRecheck(std::function<QList<ProfileFinding>()> recheck)
{
    m_recheck = std::move(recheck);
    showButtonsOf(m_purpose);
}

void FindingsDialog::checkAgain()
{
    if (m_recheck)
        showFindings(m_recheck());
}

void FindingsDialog::showFindings(const QList<ProfileFinding> &findings)
{
    // An empty list comes first: once a recheck finds nothing more, the text says so even after a
    // send was let go.
    if (findings.isEmpty())
        m_intro->setText(m_lang.GetResText(kNoFindings));
    else if (m_letGo)
        m_intro->setText(m_lang.GetResText(kNothingSent));
    else
        m_intro->setText(m_purpose == Purpose::BeforeSend ? m_lang.GetResText(kBeforeSend) : QString());
    // A plain check list with findings has no text here, and hiding the label closes the gap it
    // would leave.
    m_intro->setVisible(!m_intro->text().isEmpty());
    m_list->clear();
    for (const ProfileFinding &finding : findings) {
        // The rule ids are for scripts and the manual; the window says what kind of finding it is.
        const QString severity = m_lang.GetResText(finding.severity == FindingSeverity::Warning ? kWarning : kNote);
        const QString section = finding.section == 0 ? m_lang.GetResText(kGeneral) : QString::number(finding.section);
        auto *item = new QTreeWidgetItem(m_list, {severity, section, finding.text});
        // value(0) gives 0 for an empty id list, which the double click handler takes as nothing
        // to show.
        item->setData(0, Qt::UserRole, finding.ids.value(0));
        item->setToolTip(2, finding.text);
    }
    m_list->resizeColumnToContents(0);
    m_list->resizeColumnToContents(1);
    m_list->setVisible(!findings.isEmpty());
}

// Blocks its caller but keeps handling events, so other code runs meanwhile and may even delete
// this dialog.
FindingsDialog::SendAnswer FindingsDialog::askToSend()
{
    setWindowModality(Qt::ApplicationModal);
    QEventLoop wait;
    connect(this, &QDialog::finished, &wait, &QEventLoop::quit);
    // Lets letGoOfTheSend end the wait without finishing, and so closing, the dialog.
    m_waiting = &wait;
    // Turns null if the dialog is deleted during the wait; no member may be touched before it is
    // checked.
    const QPointer<FindingsDialog> self(this);
    show();
    wait.exec(QEventLoop::DialogExec);
    if (!self)
        return SendAnswer::Cancel; // the window went away meanwhile
    // The loop is a local variable, so the pointer must not outlive this call.
    m_waiting = nullptr;
    // Asked before result(), since letting go sets no result of its own.
    if (m_letGo)
        return SendAnswer::ShowField;
    return result() == QDialog::Accepted ? SendAnswer::Send : SendAnswer::Cancel;
}

// Called from the double click while askToSend is still waiting further up the stack. The purpose
// must change before showButtonsOf, which then swaps Send and Cancel for Close and, with a recheck
// set, Check again.
void FindingsDialog::letGoOfTheSend()
{
    m_letGo = true;
    m_purpose = Purpose::Check;
    m_intro->setText(m_lang.GetResText(kNothingSent));
    m_intro->setVisible(true);
    showButtonsOf(m_purpose);
    // Set only from here on: after an ordinary answer the dialog is left to whoever created it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Modality changes only while the window is hidden.
    hide();
    setWindowModality(Qt::NonModal);
    show();
    // quit() only marks the loop to end. The click handler first runs on and emits
    // propertyRequested, and then askToSend returns ShowField.
    if (m_waiting)
        m_waiting->quit();
}

} // namespace kw
