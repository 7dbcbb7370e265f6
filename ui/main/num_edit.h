#pragma once

#include <QDoubleSpinBox>

#include <algorithm>
#include <functional>

namespace kw {

/// Numeric editor of the profile: a double value kept within a range that can change at run time,
/// shown with a fixed number of decimals, stepped by the up/down buttons and arrow keys.
///
/// The value keeps full precision (a profile value such as 16.65 shown as "16.7" stays 16.65); only
/// the display is rounded. Full precision here is six decimals, the spin box's own decimals(). A typed value is taken when the user presses Enter or leaves the field;
/// a typed value outside the range is set to the nearer limit.
///
/// The program may show a value outside the range (a profile value the editor would not take): it is
/// shown as it is, never clamped, and marked by colour and a tooltip naming the range. The user's input
/// (typing, stepping) still stays within the range.
class NumEdit : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit NumEdit(QWidget *parent = nullptr);

    /// The range the user's input is kept within.
    void setRange(double minimum, double maximum);
    void setMinimum(double minimum) { setRange(minimum, std::max(minimum, m_allowedMax)); }
    void setMaximum(double maximum) { setRange(std::min(m_allowedMin, maximum), maximum); }
    double allowedMinimum() const { return m_allowedMin; }
    double allowedMaximum() const { return m_allowedMax; }
    /// Shows value, also one outside the range (marked then).
    void setValue(double value);
    /// True while the value lies outside the range.
    bool outOfRange() const;
    /// The tooltip of an out-of-range value; %1 and %2 become the range's limits.
    void setOutOfRangeHint(const QString &format);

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
public:
    QString textFromValue(double value) const override;

protected:
    double valueFromText(const QString &text) const override;
    QValidator::State validate(QString &text, int &pos) const override;
    void fixup(QString &text) const override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool inputAllowed() const;
    bool isOnStepButton(const QPoint &pos) const;
    /// The number of a field's text: without prefix and suffix, the decimal separator as '.'.
    QString withoutAffixes(const QString &text) const;

    void updateRangeMark();

    double m_allowedMin = 0.0;
    double m_allowedMax = 99.99;
    QString m_outOfRangeHint;
    QString m_ownToolTip; ///< the tooltip while the value is in range
    bool m_marked = false;
    int m_displayDecimals = 1;
    double m_previous = 0.0;
    std::function<bool()> m_inputGuard;
    // Set while an input the guard has already allowed is being carried out, so it is asked once.
    bool m_inputApproved = false;
    // The text as the user last edited it, until it is taken or the value changes; null otherwise.
    QString m_userText;
};

} // namespace kw
