#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kw {

class Language;

/// "FrmSpgKonvert": asks whether the voltage values of the profile follow a new nominal voltage.
/// Modeless and of fixed size. It answers exactly once, by answered(): 1 adapt all values, 2 change
/// the nominal voltage only, 3 cancel. Every way of closing it without a choice (Cancel, the close
/// box, Escape) answers 3.
class NominalVoltageDialog : public QDialog
{
    Q_OBJECT

public:
    enum Answer : int { kNoAnswer = 0, kAdaptAll = 1, kNominalOnly = 2, kCancel = 3 };

    explicit NominalVoltageDialog(const Language &lang, QWidget *parent = nullptr);

    /// The answer given so far; kNoAnswer while the dialog waits.
    int answer() const { return m_answer; }
    /// Shows the dialog in its normal state in front of the other windows, as it is while it waits.
    void bringToFront();

    void done(int result) override;

signals:
    void answered(int answer);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void answerAndClose(int answer);
    void setAnswer(int answer);

    int m_answer = kNoAnswer;
    QLabel *m_text = nullptr;
    QPushButton *m_changeAll = nullptr;
    QPushButton *m_changeNomVolt = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace kw
