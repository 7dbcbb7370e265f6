#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace kw {

class Language;

/// The progress of a profile transfer ("UpDownLoad"): modeless; Cancel and the close box end the transfer.
class TransferDialog : public QDialog
{
    Q_OBJECT

public:
    TransferDialog(const Language &lang, QWidget *parent = nullptr);

    /// Caption for a send or a receive and the bar's maximum.
    void start(bool send, int maximum);
    /// A send job of several steps on one bar of total: the caption of a send; the steps name themselves.
    void startJob(int total);
    /// A connect to device: its own caption, "Connecting to <device>…" and a busy bar; Cancel ends it.
    void startConnecting(const QString &device);
    /// The running step, in lblWait ("Sending...").
    void setStep(const QString &text);
    /// The bar never runs backwards within one transfer or job.
    void setProgress(int value);

signals:
    /// The user cancelled (Cancel button or close box).
    void cancelled();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    const Language &m_lang;
    QLabel *m_wait;
    QProgressBar *m_bar;
    bool m_finishing = false;

public:
    /// Closes the dialog at the end of the transfer, without counting as a cancel.
    void finish();
};

} // namespace kw
