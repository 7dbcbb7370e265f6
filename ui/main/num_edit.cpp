#include "num_edit.h"

#include "property_values.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QWheelEvent>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

namespace kw {

namespace {

// Decimals the value itself keeps. QDoubleSpinBox rounds the value and the limits to its
// decimals(), so this is the precision of the value; the display rounds further.
constexpr int kValueDecimals = 6;

// Longer input is refused while typing: no profile value needs it, and it keeps parsing in range.
constexpr int kMaxInputLength = 32;

// Anything a plain decimal number can be on its way to: sign, digits, one point. No exponent and
// no group separators, whatever the system locale says.
const QRegularExpression &numberPrefixPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]*\\.?[0-9]*$"));
    return pattern;
}

// The value of a complete plain decimal number ("12", "-3.5", "12.", ".5"), nothing for a text
// that is still incomplete ("", "-", ".") or no number at all.
std::optional<double> parseNumber(const QString &text)
{
    if (text.size() > kMaxInputLength || !numberPrefixPattern().match(text).hasMatch())
        return std::nullopt;
    QByteArray digits = text.toLatin1();
    if (digits.startsWith('+'))
        digits.remove(0, 1);
    if (!std::any_of(digits.cbegin(), digits.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    double value = 0.0;
    // from_chars does not depend on the C locale, which QCoreApplication sets from the system.
    const auto [end, error] = std::from_chars(digits.cbegin(), digits.cend(), value, std::chars_format::fixed);
    if (error != std::errc() || end != digits.cend())
        return std::nullopt;
    return value;
}

// Keys that change the text of the field (the steps by arrows and pages go through stepBy).
bool editsText(const QKeyEvent *event)
{
    static constexpr QKeySequence::StandardKey kEditingKeys[] = {
        QKeySequence::Paste,           QKeySequence::Cut,
        QKeySequence::Undo,            QKeySequence::Redo,
        QKeySequence::Delete,          QKeySequence::Backspace,
        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine,
    };
    for (QKeySequence::StandardKey key : kEditingKeys) {
        if (event->matches(key))
            return true;
    }
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    const bool control = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    // QAbstractSpinBox clears the field on Ctrl+U under X11.
    if (control)
        return event->key() == Qt::Key_U;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

NumEdit::NumEdit(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setLocale(QLocale::c());
    setDecimals(kValueDecimals);
    setKeyboardTracking(false);
    // A text that cannot be made a number (an empty field) gives the value back.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    m_previous = value();
    m_allowedMin = minimum();
    m_allowedMax = maximum();
    m_outOfRangeHint = QStringLiteral("Outside the allowed range %1 to %2; it is saved and sent as shown.");
    m_rangeHint = QStringLiteral("Range %1 … %2");
    m_aboveNote = QStringLiteral("%1 is above the highest value %2; %3 is set");
    m_belowNote = QStringLiteral("%1 is below the lowest value %2; %3 is set");

    connect(this, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        const double previous = std::exchange(m_previous, value);
        updateRangeMark();
        // The field shows the new value now, no longer something the user typed.
        m_userText.clear();
        if (value != previous)
            emit changed(value, previous);
    });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { m_userText.clear(); });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        // Edits that do not come by a key press (paste from the context menu or by the middle
        // mouse button) are asked about here, after the fact; the field then shows the value again.
        if (!m_inputApproved && !inputAllowed()) {
            m_userText.clear();
            setValue(value());
            return;
        }
        m_userText = withoutAffixes(text);
    });
    updateToolTip();
}

void NumEdit::setRange(double minimum, double maximum)
{
    m_allowedMin = minimum;
    m_allowedMax = std::max(minimum, maximum);
    // A shown value outside the new range stays as it is (and is marked).
    QDoubleSpinBox::setRange(std::min(m_allowedMin, value()), std::max(m_allowedMax, value()));
    if (!outOfRange())
        QDoubleSpinBox::setRange(m_allowedMin, m_allowedMax);
    updateRangeMark();
    rangeChanged();
}

void NumEdit::setValue(double value)
{
    // Widen first, so that neither the old nor the new value is clamped on the way; then keep just
    // the range and the value.
    QDoubleSpinBox::setRange(std::min({minimum(), m_allowedMin, value}), std::max({maximum(), m_allowedMax, value}));
    QDoubleSpinBox::setValue(value);
    QDoubleSpinBox::setRange(std::min(m_allowedMin, this->value()), std::max(m_allowedMax, this->value()));
    updateRangeMark();
}

bool NumEdit::outOfRange() const
{
    return value() < m_allowedMin || value() > m_allowedMax;
}

void NumEdit::setOutOfRangeHint(const QString &format)
{
    m_outOfRangeHint = format;
    updateToolTip();
}

void NumEdit::setRangeHint(const QString &format)
{
    m_rangeHint = format;
    rangeChanged();
}

void NumEdit::setClampNotes(const QString &aboveFormat, const QString &belowFormat)
{
    m_aboveNote = aboveFormat;
    m_belowNote = belowFormat;
}

void NumEdit::setUnit(const QString &unit)
{
    if (unit == m_unit)
        return;
    m_unit = unit;
    rangeChanged();
}

QString NumEdit::rangeHint() const
{
    if (m_rangeHint.isEmpty())
        return {};
    return m_rangeHint.arg(textFromValue(m_allowedMin), withUnit(m_allowedMax));
}

QString NumEdit::withUnit(double value) const
{
    return FormatNumberWithUnit(value, m_unit, NumberFormat::fixed(m_displayDecimals), locale());
}

void NumEdit::updateRangeMark()
{
    const bool mark = outOfRange();
    // Back within the range: the spin box keeps to it again.
    if (!mark && (minimum() != m_allowedMin || maximum() != m_allowedMax))
        QDoubleSpinBox::setRange(m_allowedMin, m_allowedMax);
    if (mark != m_marked) {
        m_marked = mark;
        QPalette pal;
        if (mark) {
            pal = palette();
            pal.setColor(QPalette::Text, QColor(0xc0, 0x00, 0x00));
            pal.setColor(QPalette::Base, QColor(0xff, 0xe8, 0xe8));
        }
        setPalette(pal);
    }
    updateToolTip();
}

void NumEdit::updateToolTip()
{
    QString tip;
    if (m_marked) {
        tip = m_outOfRangeHint.arg(textFromValue(m_allowedMin), textFromValue(m_allowedMax));
    } else {
        const QString range = rangeHint();
        tip = m_ownToolTip.isEmpty() || range.isEmpty() ? m_ownToolTip + range : m_ownToolTip + QLatin1Char('\n') + range;
    }
    if (tip == toolTip())
        return;
    const QScopedValueRollback own(m_settingToolTip, true);
    setToolTip(tip);
}

void NumEdit::rangeChanged()
{
    updateToolTip();
    if (hasFocus() && !m_rangeHint.isEmpty())
        emit rangeHintShown(rangeHint());
}

bool NumEdit::event(QEvent *event)
{
    // A tooltip set from outside is the field's own; the range or the out-of-range hint is added to it.
    if (event->type() == QEvent::ToolTipChange && !m_settingToolTip) {
        m_ownToolTip = toolTip();
        updateToolTip();
    } else if (event->type() == QEvent::LocaleChange) {
        rangeChanged();
    }
    return QDoubleSpinBox::event(event);
}

void NumEdit::setDisplayDecimals(int decimals)
{
    m_displayDecimals = std::clamp(decimals, 0, kValueDecimals);
    // Sets the same range and value again, which renews the text and the size hint.
    setDecimals(this->decimals());
    rangeChanged();
}

QString NumEdit::textFromValue(double value) const
{
    return FormatNumber(value, NumberFormat::fixed(m_displayDecimals), locale());
}

double NumEdit::valueFromText(const QString &text) const
{
    const QString number = withoutAffixes(text);
    // The rounded display of the value, unless the user typed it, stands for the value itself:
    // pressing Enter in a field that shows "16.7" keeps 16.65. (QLineEdit's modified flag cannot
    // tell: QAbstractSpinBox clears it on Enter before it reads the text.)
    if (number != m_userText && number == withoutAffixes(textFromValue(value())))
        return value();
    return parseNumber(number).value_or(value());
}

QValidator::State NumEdit::validate(QString &text, int &pos) const
{
    Q_UNUSED(pos);
    const QString number = withoutAffixes(text);
    if (number.size() > kMaxInputLength || !numberPrefixPattern().match(number).hasMatch())
        return QValidator::Invalid;
    const std::optional<double> parsed = parseNumber(number);
    if (!parsed)
        return QValidator::Intermediate;
    // The shown value stands, also where it lies outside the range; it is kept unless the user types.
    if (number != m_userText && number == withoutAffixes(textFromValue(value())))
        return QValidator::Acceptable;
    // Out of range is still a number the user may be typing; fixup() takes it to the limit.
    return *parsed >= m_allowedMin && *parsed <= m_allowedMax ? QValidator::Acceptable : QValidator::Intermediate;
}

void NumEdit::fixup(QString &text) const
{
    const std::optional<double> parsed = parseNumber(withoutAffixes(text));
    if (!parsed)
        return;
    // Written with the value's full precision, so that it reads back as exactly the limit even
    // where the limit has more decimals than the display.
    const double bounded = std::clamp(*parsed, m_allowedMin, m_allowedMax);
    text = prefix() + QString::number(bounded, 'f', decimals()).replace(QLatin1Char('.'), locale().decimalPoint()) + suffix();
}

void NumEdit::stepBy(int steps)
{
    if (!m_inputApproved && !inputAllowed())
        return;
    // A step takes a typed text first, as Enter does.
    takeTypedText([this, steps] {
        if (outOfRange() && m_userText.isNull()) {
            // A step from a value outside the range lands within it.
            setValue(std::clamp(value() + steps * singleStep(), m_allowedMin, m_allowedMax));
            selectAll();
        } else {
            QDoubleSpinBox::stepBy(steps);
        }
        m_userText.clear();
    });
}

QAbstractSpinBox::StepEnabled NumEdit::stepEnabled() const
{
    // From outside the range either step goes into it.
    if (outOfRange() && !isReadOnly())
        return StepUpEnabled | StepDownEnabled;
    return QDoubleSpinBox::stepEnabled();
}

void NumEdit::keyPressEvent(QKeyEvent *event)
{
    if (!editsText(event)) {
        // Navigation, Enter, Tab; the arrow and page keys step and ask in stepBy().
        takeTypedText([this, event] { QDoubleSpinBox::keyPressEvent(event); });
        return;
    }
    if (!inputAllowed()) {
        event->accept();
        return;
    }
    const QScopedValueRollback approved(m_inputApproved, true);
    if (event->text() == QLatin1String(",")) {
        // The numeric keypad of a German keyboard types a comma: it means the decimal point here.
        QKeyEvent point(event->type(), Qt::Key_Period, event->modifiers(), QStringLiteral("."), event->isAutoRepeat(),
                        ushort(event->count()));
        QDoubleSpinBox::keyPressEvent(&point);
        event->setAccepted(point.isAccepted());
        return;
    }
    QDoubleSpinBox::keyPressEvent(event);
}

void NumEdit::wheelEvent(QWheelEvent *event)
{
    if (!inputAllowed()) {
        // Taken, not passed on: a refused field should not scroll the page under the mouse either.
        event->accept();
        return;
    }
    const QScopedValueRollback approved(m_inputApproved, true);
    QDoubleSpinBox::wheelEvent(event);
}

void NumEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isOnStepButton(event->position().toPoint())) {
        QDoubleSpinBox::mousePressEvent(event);
        return;
    }
    if (!inputAllowed()) {
        event->accept();
        return;
    }
    // The press steps once at once; the steps that repeat while the button is held ask again.
    const QScopedValueRollback approved(m_inputApproved, true);
    QDoubleSpinBox::mousePressEvent(event);
}

void NumEdit::focusInEvent(QFocusEvent *event)
{
    QDoubleSpinBox::focusInEvent(event);
    if (!m_rangeHint.isEmpty())
        emit rangeHintShown(rangeHint());
}

void NumEdit::focusOutEvent(QFocusEvent *event)
{
    takeTypedText([this, event] { QDoubleSpinBox::focusOutEvent(event); });
    emit rangeHintHidden();
}

void NumEdit::takeTypedText(const std::function<void()> &take)
{
    if (m_takingTypedText) {
        take();
        return;
    }
    const QScopedValueRollback taking(m_takingTypedText, true);
    const QString typed = m_userText;
    const double before = value();
    take();
    if (!typed.isNull())
        noteIfClamped(typed, before);
}

void NumEdit::noteIfClamped(const QString &typed, double before)
{
    const std::optional<double> number = parseNumber(typed);
    if (!number || (*number >= m_allowedMin && *number <= m_allowedMax))
        return;
    const bool above = *number > m_allowedMax;
    const double limit = above ? m_allowedMax : m_allowedMin;
    // Where the change was dropped while it was handled (the nominal-voltage question cancelled), the
    // field shows the value it had before, and no limit was set.
    if (value() == before && value() != limit)
        return;
    // The number as typed, in the field's notation; the value set is the one the field shows now,
    // after it was stored and shown back.
    QString shown = typed;
    shown.replace(QLatin1Char('.'), locale().decimalPoint());
    emit valueClamped((above ? m_aboveNote : m_belowNote).arg(shown, withUnit(limit), withUnit(value())));
}

bool NumEdit::inputAllowed() const
{
    return !m_inputGuard || m_inputGuard();
}

bool NumEdit::isOnStepButton(const QPoint &pos) const
{
    if (buttonSymbols() == QAbstractSpinBox::NoButtons)
        return false;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QStyle::SubControl control = style()->hitTestComplexControl(QStyle::CC_SpinBox, &option, pos, this);
    return control == QStyle::SC_SpinBoxUp || control == QStyle::SC_SpinBoxDown;
}

QString NumEdit::withoutAffixes(const QString &text) const
{
    QString number = text;
    if (!prefix().isEmpty() && number.startsWith(prefix()))
        number.remove(0, prefix().size());
    if (!suffix().isEmpty() && number.endsWith(suffix()))
        number.chop(suffix().size());
    // The language's decimal separator is read as the point; a point is taken as well.
    const QString point = locale().decimalPoint();
    if (point != QLatin1String("."))
        number.replace(point, QStringLiteral("."));
    return number.trimmed();
}

} // namespace kw
