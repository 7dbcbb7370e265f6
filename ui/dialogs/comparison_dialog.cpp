/*
 * Shows a compared pair of profiles as a five-column table and hands the same rows out as text.
 * The constructor builds the widgets once and then calls fill, which the check box calls again at
 * every toggle to rebuild the rows from the dialog's own copy of the comparison. Copy goes through
 * shownText, which reads the table's cells back and not the comparison, so the clipboard follows
 * the current filter. The language is held by reference and used at each refill, so it must
 * outlive the dialog.
 */
#include "comparison_dialog.h"

#include "string_table.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kw {

namespace {

constexpr int kCaption = 4350;
constexpr int kNoDifferences = 4351;
constexpr int kShowAll = 4352;
constexpr int kCopy = 4353;
constexpr int kClose = 4354;
constexpr int kSectionHead = 4355;
constexpr int kPropertyHead = 4356;
constexpr int kUnitHead = 4357;
constexpr int kNotRead = 4361;
constexpr int kGeneral = 4362;
constexpr int kDifferencesCount = 4373;
constexpr int kCommentsDiffer = 4774;

} // namespace

ComparisonDialog::ComparisonDialog(const ProfileComparison &comparison, const QString &labelA, const QString &labelB,
                                   const Language &lang, QWidget *parent)
    : QDialog(parent), m_comparison(comparison), m_lang(lang)
{
    setObjectName(QStringLiteral("CompareDialog"));
    setWindowTitle(lang.GetResText(kCaption));
    resize(760, 480);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("CompareSummary"));
    // Properties missing from B count as well: 3 differences and 2 properties not in B give 5. The
    // "no differences" text therefore needs both lists to be empty.
    const int differing = int(comparison.differences().size() + comparison.notInB().size());
    m_summary->setText(differing == 0 ? lang.GetResText(kNoDifferences)
                                      : lang.GetResText(kDifferencesCount).arg(differing));
    QFont bold = m_summary->font();
    bold.setBold(true);
    m_summary->setFont(bold);
    // As the command line's diff does: a note, no difference, since a comment never reaches the charger.
    auto *commentNote = new QLabel(lang.GetResText(kCommentsDiffer), this);
    commentNote->setObjectName(QStringLiteral("CompareCommentNote"));
    commentNote->setWordWrap(true);
    // The flag is optional: while it is unset, the note stays hidden just as for equal comments.
    commentNote->setVisible(comparison.commentDiffers.value_or(false));

    m_all = new QCheckBox(lang.GetResText(kShowAll), this);
    m_all->setObjectName(QStringLiteral("ShowAllRows"));
    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(QStringLiteral("ComparisonTable"));
    m_table->setHorizontalHeaderLabels(
        {lang.GetResText(kSectionHead), lang.GetResText(kPropertyHead), lang.GetResText(kUnitHead), labelA, labelB});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    auto *buttons = new QDialogButtonBox(this);
    // ActionRole neither accepts nor rejects, so the dialog stays open after copying.
    QPushButton *copy = buttons->addButton(lang.GetResText(kCopy), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("CopyButton"));
    QPushButton *close = buttons->addButton(lang.GetResText(kClose), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setDefault(true);
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(shownText()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_all, &QCheckBox::toggled, this, &ComparisonDialog::fill);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(commentNote);
    layout->addWidget(m_all);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    // The box starts unchecked and toggled is emitted only on a change, so the first fill has to
    // be called by hand.
    fill(false);
}

// Rebuilds the table from nothing, in the order of the comparison's rows.
void ComparisonDialog::fill(bool all)
{
    m_table->setRowCount(0);
    for (const ComparedProperty &row : m_comparison.rows) {
        // A row missing from B stays in the short view even when its differs flag is not set.
        if (!all && !row.differs && row.inB)
            continue;
        const int r = m_table->rowCount();
        m_table->insertRow(r);
        const QString section = row.section == 0 ? m_lang.GetResText(kGeneral) : QString::number(row.section);
        // The unit column holds A's unit only, so a different unit of B goes behind B's value:
        // unit "V", unitB "mV" and bText "2400" give "2400 mV". An equal or empty unitB adds
        // nothing.
        const QString b = row.inB ? row.bText + (row.unitB != row.unit && !row.unitB.isEmpty() ? QLatin1Char(' ') + row.unitB : QString())
                                  : m_lang.GetResText(kNotRead);
        const QStringList cells{section, row.caption, row.unit, row.aText, b};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Columns 3 and 4 are the two values.
            if (c >= 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // With all rows shown, the bold type is what tells the differing and missing rows from
            // the equal ones.
            if (row.differs || !row.inB) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            m_table->setItem(r, c, item);
        }
    }
    m_table->resizeColumnsToContents();
    // The property column goes back to taking the width that the columns sized to their contents
    // leave over.
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
}

// Reads items without a null check: this holds because the constructor sets all five head items
// and fill sets an item in every cell of a row it inserts. A new column needs both. With no rows
// shown, the result is the head line alone.
QString ComparisonDialog::shownText() const
{
    QStringList lines;
    QStringList head;
    for (int c = 0; c < m_table->columnCount(); ++c)
        head << m_table->horizontalHeaderItem(c)->text();
    lines << head.join(QLatin1Char('\t'));
    for (int r = 0; r < m_table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m_table->columnCount(); ++c)
            cells << m_table->item(r, c)->text();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace kw
