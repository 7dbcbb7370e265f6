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
/// a typed value outside the range is set to the nearer limit, and valueClamped() says so.
///
/// The field names its range (with its unit) in its tooltip and, while it has the focus, through
/// rangeHintShown(); the window puts that into its status line.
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
    /// How the field names its range ("Range %1 … %2": the lowest value, the highest with the unit);
    /// empty (the default): the field does not name it.
    void setRangeHint(const QString &format);
    /// The notes on a typed value set to a limit: %1 the number as typed, %2 the limit, %3 the value
    /// that is set (both with the unit).
    void setClampNotes(const QString &aboveFormat, const QString &belowFormat);
    /// The unit of the value, shown after the highest value of the range and in the notes ("" for none).
    void setUnit(const QString &unit);
    QString unit() const { return m_unit; }
    /// The range as the field names it; empty without a range hint.
    QString rangeHint() const;

    /// Decimals of the display ("0.0" is 1, "0.00" is 2).
    void setDisplayDecimals(int decimals);
    int displayDecimals() const { return m_displayDecimals; }

    /// Asked before any input of the user (typing, stepping, wheel, paste) is taken; when it answers
    /// false the input is dropped. Values set by the program are not asked about.
    void setInputGuard(std::function<bool()> guard) { m_inputGuard = std::move(guard); }

signals:
    /// Every change of the value, by the user or the program, with the value before it.
    void changed(double value, double previous);
    /// The field has the focus (or its range changed while it has it): hint names the range.
    void rangeHintShown(const QString &hint);
    /// The field lost the focus.
    void rangeHintHidden();
    /// A typed value lay outside the range; note says so and names the value set instead, which is
    /// the value the field shows once the change has been handled (stored and shown back).
    void valueClamped(const QString &note);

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
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool inputAllowed() const;
    bool isOnStepButton(const QPoint &pos) const;
    /// The number of a field's text: without prefix and suffix, the decimal separator as '.'.
    QString withoutAffixes(const QString &text) const;

    void updateRangeMark();
    /// The tooltip for the state the field is in: the out-of-range hint, or its own tooltip and the range.
    void updateToolTip();
    /// The range was changed: the tooltip and, with the focus here, the status line follow.
    void rangeChanged();
    /// Runs take, which may take the typed text (Enter, leaving the field, a step), and then says so
    /// when the typed number lay outside the range. Nested calls report once, from the outermost.
    void takeTypedText(const std::function<void()> &take);
    void noteIfClamped(const QString &typed, double before);
    /// value as the field shows it, with the unit.
    QString withUnit(double value) const;

    double m_allowedMin = 0.0;
    double m_allowedMax = 99.99;
    QString m_outOfRangeHint;
    QString m_rangeHint;
    QString m_aboveNote;
    QString m_belowNote;
    QString m_unit;
    QString m_ownToolTip; ///< a tooltip given to the field from outside, shown while the value is in range
    bool m_settingToolTip = false;
    bool m_takingTypedText = false;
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
