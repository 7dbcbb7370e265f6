#include "properties_dialog.h"

#include "data_sheet.h"
#include "dialog_geometry.h"
#include "open_profile.h"
#include "profile_file.h"
#include "string_table.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include <algorithm>

namespace kw {

namespace {

constexpr int kCaption = 2400;
constexpr int kPrint = 2410;
constexpr int kCancel = 3107;
constexpr int kPreview = 4320;
constexpr int kPdf = 4321;
constexpr int kCommentStep = 4797; ///< the undo step of a changed comment
constexpr int kFileLabel = 4770;
constexpr int kCommentLabel = 4771;
constexpr int kNoChargerTip = 4772;

/// The profile keeps its comment with CR LF line ends, the editor with LF.
QString shownComment(const QString &comment)
{
    QString text = comment;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString storedComment(const QString &text)
{
    QString comment = text;
    return comment.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

} // namespace

PropertiesDialog::PropertiesDialog(OpenProfile &profile, const Language &lang, bool chargerConnected, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_profile(profile)
    , m_chargerConnected(chargerConnected)
    , m_commentStep(lang.GetResText(kCommentStep))
    , m_noChargerTip(lang.GetResText(kNoChargerTip))
    , m_languageOffset(lang.offset())
{
    setObjectName(QStringLiteral("DlgEigenschGeraetBatt"));
    setWindowTitle(lang.GetResText(kCaption));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    // The designed dialog, with a second row for Preview and Save as PDF under the print button.
    setFixedSize(TwipsToPixels(this, 6264), TwipsToPixels(this, 4176));

    m_comment = new QPlainTextEdit(shownComment(profile.comment), this);
    m_commentShown = profile.comment;
    m_comment->setObjectName(QStringLiteral("CommentsTextBox"));
    m_comment->setGeometry(TwipsRect(this, 120, 120, 6012, 3012));
    m_comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_comment->setTabChangesFocus(false);
    m_ok = makeButton(this, "OKButton", QStringLiteral("OK"), TwipsRect(this, 120, 3240, 1092, 375));
    m_print = makeButton(this, "PrintButton", lang.GetResText(kPrint), TwipsRect(this, 1680, 3240, 2892, 375));
    m_cancel = makeButton(this, "CancelButton", lang.GetResText(kCancel), TwipsRect(this, 5040, 3240, 1092, 375));
    m_preview = makeButton(this, "PreviewButton", lang.GetResText(kPreview), TwipsRect(this, 1680, 3696, 1392, 375));
    m_pdf = makeButton(this, "PdfButton", lang.GetResText(kPdf), TwipsRect(this, 3180, 3696, 1392, 375));
    addLabels(lang);
    addFindingsLine();
    fitButtons();
    setTabOrder(m_fileName, m_comment);
    setTabOrder(m_comment, m_ok);
    setTabOrder(m_ok, m_print);
    setTabOrder(m_print, m_cancel);
    setTabOrder(m_cancel, m_preview);
    setTabOrder(m_preview, m_pdf);
    setPrinting(false);

    connect(m_ok, &QPushButton::clicked, this, [this] {
        takeOverComment();
        close();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject); // Escape too
    connect(m_print, &QPushButton::clicked, this, &PropertiesDialog::printRequested);
    connect(m_preview, &QPushButton::clicked, this, &PropertiesDialog::previewRequested);
    connect(m_pdf, &QPushButton::clicked, this, &PropertiesDialog::pdfRequested);
    connect(m_comment, &QPlainTextEdit::textChanged, this, &PropertiesDialog::showCommentFindings);
    showCommentFindings();
    m_comment->setFocus();
}

void PropertiesDialog::addLabels(const Language &lang)
{
    const int left = m_comment->x();
    const int gap = TwipsToPixels(this, 60);
    auto *fileLabel = new QLabel(lang.GetResText(kFileLabel), this);
    fileLabel->setObjectName(QStringLiteral("FileNameLabel"));
    // Read-only and scrollable: a long name is never cut off, and it can be copied.
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("FileNameBox"));
    m_fileName->setReadOnly(true);
    fileLabel->setBuddy(m_fileName);
    const int rowHeight = std::max(fileLabel->sizeHint().height(), m_fileName->sizeHint().height());
    const int top = m_comment->y();
    fileLabel->setGeometry(left, top, fileLabel->sizeHint().width(), rowHeight);
    const int boxLeft = fileLabel->geometry().right() + 1 + gap;
    m_fileName->setGeometry(boxLeft, top, m_comment->geometry().right() + 1 - boxLeft, rowHeight);
    showFileName();

    auto *commentLabel = new QLabel(lang.GetResText(kCommentLabel), this);
    commentLabel->setObjectName(QStringLiteral("CommentLabel"));
    commentLabel->setBuddy(m_comment);
    commentLabel->setGeometry(left, top + rowHeight + gap, m_comment->width(), commentLabel->sizeHint().height());
    // Everything designed below the top moves down by the two rows.
    const int shift = commentLabel->geometry().bottom() + 1 + gap / 2 - top;
    for (QWidget *widget : QList<QWidget *>{m_comment, m_ok, m_print, m_cancel, m_preview, m_pdf})
        widget->move(widget->x(), widget->y() + shift);
    setFixedSize(width(), height() + shift);
}

void PropertiesDialog::addFindingsLine()
{
    // Room for four lines of text under the box, so that the dialog keeps its size while typing.
    m_findings = new QLabel(this);
    m_findings->setObjectName(QStringLiteral("CommentFindingsLabel"));
    m_findings->setWordWrap(true);
    m_findings->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_findings->setTextFormat(Qt::PlainText);
    const int gap = TwipsToPixels(this, 60);
    const int lines = 4 * m_findings->fontMetrics().lineSpacing();
    m_findings->setGeometry(m_comment->x(), m_comment->geometry().bottom() + 1 + gap, m_comment->width(), lines);
    const int shift = lines + gap;
    for (QWidget *widget : QList<QWidget *>{m_ok, m_print, m_cancel, m_preview, m_pdf})
        widget->move(widget->x(), widget->y() + shift);
    setFixedSize(width(), height() + shift);
}

void PropertiesDialog::showCommentFindings()
{
    const QList<CommentLineFinding> findings = CommentLineFindings(storedComment(m_comment->toPlainText()));
    // The first line found under the box, every one in its tool tip.
    m_findings->setText(CommentFindingsText(findings, m_languageOffset, 1));
    m_findings->setToolTip(findings.size() > 1 ? CommentFindingsText(findings, m_languageOffset, 20) : QString());
    // Each line named gets a mark in the box: red where it stops a save, yellow for a note.
    QList<QTextEdit::ExtraSelection> marks;
    for (const CommentLineFinding &finding : findings) {
        for (int line = finding.line; line <= finding.lastLine; ++line) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(m_comment->document()->findBlockByNumber(line - 1));
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            mark.format.setBackground(StopsSave(finding) ? QColor(255, 214, 214) : QColor(255, 243, 190));
            marks.append(mark);
        }
    }
    m_comment->setExtraSelections(marks);
}

void PropertiesDialog::fitButtons()
{
    // A text longer than the designed button (German, a large font) widens it, and the second row and the
    // dialog make room for it, so that no caption is cut.
    const int rightMargin = width() - (m_cancel->geometry().right() + 1);
    for (QPushButton *button : {m_ok, m_print, m_cancel, m_preview, m_pdf}) {
        if (button->sizeHint().width() > button->width())
            button->resize(button->sizeHint().width(), button->height());
    }
    const int gap = TwipsToPixels(this, 108);
    m_pdf->move(std::max(m_pdf->x(), m_preview->geometry().right() + 1 + gap), m_pdf->y());
    const int needed = std::max({m_pdf->geometry().right() + 1 + rightMargin,
                                 m_print->geometry().right() + 1 + gap + m_cancel->width() + rightMargin, width()});
    if (needed > width()) {
        setFixedSize(needed, height());
        m_comment->resize(needed - rightMargin - m_comment->x(), m_comment->height());
        m_findings->resize(needed - rightMargin - m_findings->x(), m_findings->height());
        m_fileName->resize(needed - rightMargin - m_fileName->x(), m_fileName->height());
    }
    m_cancel->move(width() - rightMargin - m_cancel->width(), m_cancel->y());
}

void PropertiesDialog::takeOverComment()
{
    const QString comment = storedComment(m_comment->toPlainText());
    if (comment == m_profile.comment)
        return;
    RecordProfileEdit(m_recordEdit, m_commentStep, [&] {
        m_profile.comment = comment;
        m_profile.modified = true;
    });
    m_commentShown = m_profile.comment;
}

void PropertiesDialog::showProfile()
{
    // Another profile, or a comment change undone: the box shows the open profile's comment, so that OK
    // never writes one profile's comment into another. Text typed here stays while the comment is the same.
    if (m_profile.comment != m_commentShown) {
        m_commentShown = m_profile.comment;
        m_comment->setPlainText(shownComment(m_profile.comment));
    }
    showFileName();
}

void PropertiesDialog::setPrinting(bool printing)
{
    for (QPushButton *button : {m_ok, m_cancel})
        button->setEnabled(!printing);
    for (QPushButton *button : {m_print, m_preview, m_pdf}) {
        button->setEnabled(!printing && m_chargerConnected);
        button->setToolTip(m_chargerConnected ? QString() : m_noChargerTip);
    }
}

void PropertiesDialog::showFileName()
{
    const QString name = SheetFileNameText(m_profile.fileName);
    m_fileName->setText(name);
    m_fileName->setToolTip(name); // a long name in full
    m_fileName->setCursorPosition(0);
}

} // namespace kw
