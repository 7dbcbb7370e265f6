#pragma once

#include <QAbstractButton>

namespace kw {

/// A two-state switch showing its on text or off text ("AND"/"OR"); the user toggles it by click or
/// Space, the program sets it with setChecked(). toggled(bool) reports every change.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    void setOnText(const QString &text);
    void setOffText(const QString &text);
    QString onText() const { return m_onText; }
    QString offText() const { return m_offText; }
    /// The text that the switch shows in its current state.
    QString currentText() const { return isChecked() ? m_onText : m_offText; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_onText;
    QString m_offText;
};

} // namespace kw
