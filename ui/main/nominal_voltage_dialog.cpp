#include "nominal_voltage_dialog.h"

#include "string_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kw {

namespace {

// Client area as designed, twips; the dialog grows only where its texts need more room.
constexpr int kClientWidthTwips = 6360;
constexpr int kClientHeightTwips = 1668;

constexpr int kCaptionText = 2500;
constexpr int kQuestionText = 2510;
constexpr int kChangeAllText = 2520;
constexpr int kChangeNomVoltText = 2521;
constexpr int kCancelText = 3107;

} // namespace

NominalVoltageDialog::NominalVoltageDialog(const Language &lang, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmSpgKonvert"));
    setModal(false);
    setWindowTitle(lang.GetResText(kCaptionText));

    m_text = new QLabel(lang.GetResText(kQuestionText));
    m_text->setObjectName(QStringLiteral("lblChangedNomVolt"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_changeAll = new QPushButton(lang.GetResText(kChangeAllText));
    m_changeAll->setObjectName(QStringLiteral("btnChangeAll"));
    m_changeNomVolt = new QPushButton(lang.GetResText(kChangeNomVoltText));
    m_changeNomVolt->setObjectName(QStringLiteral("btnChangeNomVolt"));
    m_cancel = new QPushButton(lang.GetResText(kCancelText));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter must not pick an answer by itself: every answer changes the profile or drops the change.
    for (QPushButton *button : {m_changeAll, m_changeNomVolt, m_cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_changeAll);
    buttons->addWidget(m_changeNomVolt);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    setTabOrder(m_changeAll, m_changeNomVolt);
    setTabOrder(m_changeNomVolt, m_cancel);

    connect(m_changeAll, &QPushButton::clicked, this, [this] { answerAndClose(kAdaptAll); });
    connect(m_changeNomVolt, &QPushButton::clicked, this, [this] { answerAndClose(kNominalOnly); });
    // Cancel is the dialog's own close request, which answers 3.
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);

    const double twipsToPixels = logicalDpiX() / 1440.0;
    const int width = std::max(qRound(kClientWidthTwips * twipsToPixels), layout->minimumSize().width());
    const int height = std::max(qRound(kClientHeightTwips * logicalDpiY() / 1440.0), layout->totalHeightForWidth(width));
    setFixedSize(width, height);
}

void NominalVoltageDialog::bringToFront()
{
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    show();
    raise();
    activateWindow();
}

void NominalVoltageDialog::done(int result)
{
    // Reached by close(), the close box and Escape alike; the dialog never refuses to close.
    setAnswer(kCancel);
    QDialog::done(result);
}

void NominalVoltageDialog::closeEvent(QCloseEvent *event)
{
    // A close while hidden does not pass through done(); it must still answer.
    setAnswer(kCancel);
    QDialog::closeEvent(event);
}

void NominalVoltageDialog::answerAndClose(int answer)
{
    setAnswer(answer);
    close();
}

void NominalVoltageDialog::setAnswer(int answer)
{
    if (m_answer != kNoAnswer)
        return;
    m_answer = answer;
    emit answered(answer);
}

} // namespace kw
