/*
 * Shows the progress of a transfer or connection attempt in a modeless window and reports when the
 * user cancels it. start(), startJob() and startConnecting() reset the window and show it,
 * setStep() and setProgress() update it, and finish() hides it. Cancelling only emits cancelled();
 * ending the work is up to the receiver. m_finishing separates a regular end from a cancel.
 */
#include "transfer_dialog.h"

#include "string_table.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kw {

namespace {
constexpr int kTextConnectingCaption = 2204; ///< "Connection to ZLT"
constexpr int kTextConnectingTo = 2205;      ///< "Connecting to %1…"
} // namespace

TransferDialog::TransferDialog(const Language &lang, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_lang(lang)
{
    setObjectName(QStringLiteral("UpDownLoad"));
    setWindowTitle(m_lang.GetResText(2200));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    m_wait = new QLabel(m_lang.GetResText(2201));
    m_wait->setObjectName(QStringLiteral("lblWait"));
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setMinimum(0);
    m_bar->setMinimumWidth(320);
    auto *cancel = new QPushButton(m_lang.GetResText(3107));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(m_wait);
    layout->addWidget(m_bar);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    // Ties the window to its size hint: it cannot be resized by hand, but follows a longer step
    // text.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TransferDialog::start(bool send, int maximum)
{
    setWindowTitle(m_lang.GetResText(send ? 2202 : 2203));
    m_wait->setText(m_lang.GetResText(2201));
    m_bar->setMaximum(maximum);
    // setProgress() never lowers the bar, so a value of 80 left from an earlier run would hide the
    // new run's first 80 steps.
    m_bar->setValue(0);
    m_finishing = false;
    show();
}

void TransferDialog::startJob(int total)
{
    start(true, total);
}

void TransferDialog::startConnecting(const QString &device)
{
    setWindowTitle(m_lang.GetResText(kTextConnectingCaption));
    m_wait->setText(m_lang.GetResText(kTextConnectingTo).arg(device));
    m_bar->setMaximum(0); // no count to show: a busy bar
    m_bar->setValue(0);
    m_finishing = false;
    show();
}

void TransferDialog::setStep(const QString &text)
{
    m_wait->setText(text);
}

void TransferDialog::setProgress(int value)
{
    // A smaller value does not move the bar back: at 40, a call with 30 leaves 40.
    m_bar->setValue(std::max(value, m_bar->value()));
}

void TransferDialog::finish()
{
    // Stays set until the next start, so closing after the end does not count as a cancel.
    m_finishing = true;
    hide();
}

void TransferDialog::reject()
{
    if (!m_finishing)
        emit cancelled();
    QDialog::reject();
}

void TransferDialog::closeEvent(QCloseEvent *event)
{
    // QDialog's own handler would call reject() and emit cancelled() a second time, so the event
    // is accepted here without it.
    if (!m_finishing)
        emit cancelled();
    event->accept();
}

} // namespace kw
