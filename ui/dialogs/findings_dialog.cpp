#include "findings_dialog.h"

#include "string_table.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kw {

namespace {

/// Measures a row at its column's width, so that a long finding gets the lines it needs: the tree
/// view alone would measure it on one line and end it in "...".
class WrappingDelegate : public QStyledItemDelegate
{
public:
    explicit WrappingDelegate(QTreeView *view) : QStyledItemDelegate(view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const int margin = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1);
        const int width = std::max(1, m_view->columnWidth(index.column()) - margin);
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

} // namespace

FindingsDialog::FindingsDialog(const QList<ProfileFinding> &findings, Purpose purpose, const Language &lang,
                               QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FindingsDialog"));
    setWindowTitle(lang.GetResText(kCaption));
    resize(720, 360);
    auto *intro = new QLabel(findings.isEmpty() ? lang.GetResText(kNoFindings)
                                                : purpose == Purpose::BeforeSend ? lang.GetResText(kBeforeSend) : QString(),
                             this);
    intro->setObjectName(QStringLiteral("FindingsSummary"));
    intro->setWordWrap(true);
    intro->setVisible(!intro->text().isEmpty());

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("FindingsList"));
    m_list->setRootIsDecorated(false);
    // A finding is read in full: long texts wrap instead of ending in "...".
    m_list->setWordWrap(true);
    m_list->setUniformRowHeights(false);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setHeaderLabels({lang.GetResText(kSeverityHead), lang.GetResText(kSectionHead), lang.GetResText(kFindingHead)});
    for (const ProfileFinding &finding : findings) {
        // The rule ids are for scripts and the manual; the window says what kind of finding it is.
        const QString severity = lang.GetResText(finding.severity == FindingSeverity::Warning ? kWarning : kNote);
        const QString section = finding.section == 0 ? lang.GetResText(kGeneral) : QString::number(finding.section);
        auto *item = new QTreeWidgetItem(m_list, {severity, section, finding.text});
        item->setData(0, Qt::UserRole, finding.ids.value(0));
        item->setToolTip(2, finding.text);
    }
    m_list->setItemDelegateForColumn(2, new WrappingDelegate(m_list));
    m_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Row heights are measured at the columns' widths: a wider or narrower finding column wraps anew.
    connect(m_list->header(), &QHeaderView::sectionResized, m_list, [list = m_list] { list->doItemsLayout(); });
    m_list->resizeColumnToContents(0);
    m_list->setVisible(!findings.isEmpty());
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (const int id = item->data(0, Qt::UserRole).toInt(); id != 0)
            emit propertyRequested(id);
    });

    auto *buttons = new QDialogButtonBox(this);
    if (purpose == Purpose::BeforeSend) {
        QPushButton *send = buttons->addButton(lang.GetResText(kSendAnyway), QDialogButtonBox::AcceptRole);
        send->setObjectName(QStringLiteral("SendAnywayButton"));
        QPushButton *cancel = buttons->addButton(lang.GetResText(kCancel), QDialogButtonBox::RejectRole);
        cancel->setObjectName(QStringLiteral("CancelButton"));
        cancel->setDefault(true); // nothing goes out by a slip of the Enter key
    } else {
        QPushButton *close = buttons->addButton(lang.GetResText(kClose), QDialogButtonBox::RejectRole);
        close->setObjectName(QStringLiteral("CloseButton"));
        close->setDefault(true);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
}

} // namespace kw
