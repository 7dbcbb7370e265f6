#pragma once

#include <QDoubleSpinBox>

#include <functional>

namespace kw {

/// Numeric editor of the profile: a double value kept within a range that can change at run time,
/// shown with a fixed number of decimals, stepped by the up/down buttons and arrow keys.
///
/// The value keeps full precision (a profile value such as 16.65 shown as "16.7" stays 16.65); only
/// the display is rounded. Full precision here is six decimals, the spin box's own decimals(). A typed value is taken when the user presses Enter or leaves the field;
/// a typed value outside the range is set to the nearer limit.
class NumEdit : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit NumEdit(QWidget *parent = nullptr);

    /// Decimals of the display ("0.0" is 1, "0.00" is 2).
    void setDisplayDecimals(int decimals);
    int displayDecimals() const { return m_displayDecimals; }

    /// Asked before any input of the user (typing, stepping, wheel, paste) is taken; when it answers
    /// false the input is dropped. Values set by the program are not asked about.
    void setInputGuard(std::function<bool()> guard) { m_inputGuard = std::move(guard); }

signals:
    /// Every change of the value, by the user or the program, with the value before it.
    void changed(double value, double previous);

protected:
    QString textFromValue(double value) const override;
    double valueFromText(const QString &text) const override;
    QValidator::State validate(QString &text, int &pos) const override;
    void fixup(QString &text) const override;
    void stepBy(int steps) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool inputAllowed() const;
    bool isOnStepButton(const QPoint &pos) const;
    QString withoutAffixes(const QString &text) const;

    int m_displayDecimals = 1;
    double m_previous = 0.0;
    std::function<bool()> m_inputGuard;
    // Set while an input the guard has already allowed is being carried out, so it is asked once.
    bool m_inputApproved = false;
    // The text as the user last edited it, until it is taken or the value changes; null otherwise.
    QString m_userText;
};

} // namespace kw
