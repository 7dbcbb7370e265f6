/*
 * Converts between the raw integers of the capsule and the values a user sees, and writes those
 * values as text. An id leads to its record in the property table and its row in the capsule; the
 * raw value is then divided by the row's scale, or looked up as a named value, and formatted for a
 * locale. The way back multiplies by the same scale and rounds. Nothing is cached here, so a
 * result reflects the capsule at the moment of the call. Functions that return an optional leave
 * it empty when there is no answer, while the plain ones settle for 0 or a limit.
 */
#include "property_values.h"

#include "capsule.h"
#include "property_labels.h"
#include "string_table.h"
#include "value_helpers.h"

#include <algorithm>
#include <cmath>

namespace kw {

namespace {

constexpr int kTextUnknownValue = 4510; ///< "%1 (unknown)"
constexpr int kTextNoSensor = 4511;
constexpr int kTextOff = 4512;
constexpr int kTextOn = 4513;
constexpr int kTextNoCondition = 4514;
constexpr int kTextAuto = 1122;
constexpr int kTextBooster = 1123;
constexpr int kTextCan = 1124;
constexpr int kTextDerating = 1107;
constexpr int kTextHysteresis = 1108;
constexpr int kTextOr = 1207;
constexpr int kTextAnd = 1208;
constexpr int kCondTypeCaptions = 1300; ///< caption of condition type c at 1300 + c

// Up to this magnitude a fixed layout is rounded exactly in millionths (the scaled value fits qint64).
constexpr double kExactFixedLimit = 1e12;
constexpr int kExactDecimals = 6;

// Meant for small exponents from 0 up: 10 to the 18th is the largest power that fits qint64.
qint64 powerOfTen(int exponent)
{
    qint64 result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= 10;
    return result;
}

// Rounded half away from zero by the value's decimal digits: 16.65 (held as 16.6499999...) shows as
// "16.7", as it reads. Never "-0.0".
QString fixedText(double value, int decimals, QChar point)
{
    // More than six decimals would make the exponent of the divisor below negative.
    decimals = LimitVal(decimals, 0, kExactDecimals);
    if (!std::isfinite(value) || std::abs(value) >= kExactFixedLimit)
        return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), point);
    // Rounding to millionths first removes the binary error: 16.65 becomes 16650000. With one
    // decimal the divisor is 100000, which leaves 166 and a remainder of 50000, exactly half, so
    // the next step makes it 167 and the text "16.7".
    const qint64 micros = std::llround(value * double(powerOfTen(kExactDecimals)));
    const qint64 magnitude = micros < 0 ? -micros : micros;
    const qint64 divisor = powerOfTen(kExactDecimals - decimals);
    qint64 shown = magnitude / divisor;
    if ((magnitude % divisor) * 2 >= divisor)
        ++shown;
    const qint64 unit = powerOfTen(decimals);
    QString text = QString::number(shown / unit);
    // The padding keeps leading zeros of the fraction: 3.05 with two decimals is 305, and 305 %
    // 100 is 5, which must read "05".
    if (decimals > 0)
        text += point + QString::number(shown % unit).rightJustified(decimals, QLatin1Char('0'));
    // The sign depends on the rounded digits too: -0.04 with one decimal rounds to 0 and shows as
    // "0.0".
    if (micros < 0 && shown != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

// value to digits significant digits, laid out without exponent.
QString significantText(double value, int digits, QChar point)
{
    if (value == 0 || !std::isfinite(value))
        return QString::number(value);
    // The exponent form rounds to the digits once; the digits are then placed around the separator.
    const QString scientific = QString::number(std::abs(value), 'e', digits - 1);
    // For example, 1234.5 to three digits is "1.23e+03": exponent 3 and mantissa "123".
    const qsizetype e = scientific.indexOf(u'e');
    const int exponent = scientific.mid(e + 1).toInt();
    QString mantissa = scientific.left(e).remove(u'.');
    // Trailing zeros go, so 2.5 to three digits stays "2.5"; zeros that belong to the whole part
    // are put back below.
    while (mantissa.size() > 1 && mantissa.endsWith(u'0'))
        mantissa.chop(1);
    QString whole;
    QString fraction;
    if (exponent < 0) {
        whole = QStringLiteral("0");
        // 0.0046 has exponent -3, so two zeros stand between the separator and "46".
        fraction = QString(-exponent - 1, u'0') + mantissa;
    } else if (mantissa.size() <= exponent + 1) {
        // With exponent 3 the whole part needs four digits, so "123" is filled up to "1230".
        whole = mantissa + QString(exponent + 1 - mantissa.size(), u'0');
    } else {
        whole = mantissa.left(exponent + 1);
        fraction = mantissa.mid(exponent + 1);
    }
    QString text = value < 0 ? QStringLiteral("-") : QString();
    text += whole;
    if (!fraction.isEmpty())
        text += point + fraction;
    return text;
}

QString unknownValue(std::int32_t raw, const Language &lang)
{
    return lang.GetResText(kTextUnknownValue).arg(raw);
}

/// "#1, #3": the sensors whose digit is 1, "#1" the hundreds digit.
QString sensorsText(std::int32_t raw, const Language &lang)
{
    QStringList active;
    for (int sensor = 1; sensor <= 3; ++sensor) {
        const int digit = GetDecDigit(raw, std::int16_t(3 - sensor));
        // One digit above 1 makes the whole value unknown: 102 does not show as "#1".
        if (digit > 1)
            return unknownValue(raw, lang);
        if (digit == 1)
            active << QStringLiteral("#%1").arg(sensor);
    }
    return active.isEmpty() ? lang.GetResText(kTextNoSensor) : active.join(QStringLiteral(", "));
}

// The position in the list is the raw value, so the order of textIds matters: with three texts, 0
// to 2 are named and 3 or -1 shows as unknown.
QString namedValue(std::int32_t raw, std::initializer_list<int> textIds, const Language &lang)
{
    if (raw < 0 || raw >= std::int32_t(textIds.size()))
        return unknownValue(raw, lang);
    return lang.GetResText(*(textIds.begin() + raw));
}

// The capsule is addressed by the two bytes of the id; a negative index means that it has no such
// row.
bool rowExists(const Capsule &capsule, int id)
{
    return capsule.FindParIndex(HiByte(id), LoByte(id)) >= 0;
}

std::int32_t rawOf(const Capsule &capsule, int id)
{
    return capsule.GetDataFromCapsule(HiByte(id), LoByte(id));
}

} // namespace

// A scale of 0 counts as 1, so that ShownFromRaw never divides by zero and the way back uses the
// same factor.
int UsableScale(int scale)
{
    return scale != 0 ? scale : 1;
}

double ShownFromRaw(std::int32_t raw, int scale)
{
    // + 0.0: a zero under a negative scale is 0, not -0.
    return double(raw) / UsableScale(scale) + 0.0;
}

// A negative scale works both ways: -0.3 at scale -100 gives raw 30, and 30 shows as -0.3 again.
// The result is empty when the conversion to 32 bits gives none.
std::optional<std::int32_t> RawFromShown(double shown, int scale)
{
    return ToInt32Nearest(shown * UsableScale(scale));
}

// The product is limited before the conversion, so a value that is too large ends at the 32-bit
// limit instead of becoming 0. This range is wider than the one RawTimesRatio keeps.
std::int32_t RawFromShownLimited(double shown, int scale)
{
    return ToInt32Nearest(LimitVal(shown * UsableScale(scale), -2147483648.0, 2147483647.0)).value_or(0);
}

std::int32_t RawTimesRatio(std::int32_t raw, double ratio)
{
    // The capsule keeps 0..65535; a value that leaves the range stops at its limit.
    return std::int32_t(LimitVal(RoundHalfEven(ratio * raw), 0.0, 65535.0));
}

// A missing row also gives 0, so the result alone does not tell it from a stored zero.
double PropertyShown(const Capsule &capsule, int id)
{
    if (!rowExists(capsule, id))
        return 0.0;
    return ShownFromRaw(rawOf(capsule, id), capsule.GetScaleOfPar(HiByte(id), LoByte(id)));
}

std::optional<std::int32_t> PropertyRaw(const Capsule &capsule, int id, double shown)
{
    if (!rowExists(capsule, id))
        return std::nullopt;
    return RawFromShown(shown, capsule.GetScaleOfPar(HiByte(id), LoByte(id)));
}

std::int32_t PropertyRawLimited(const Capsule &capsule, int id, double shown)
{
    return RawFromShownLimited(shown, capsule.GetScaleOfPar(HiByte(id), LoByte(id)));
}

// For a threshold the answer follows the condition type in the capsule, so it can change when that
// type is edited.
bool IsVoltageProperty(const Capsule &capsule, int id)
{
    return PropertyUnit(capsule, id) == QLatin1String("V");
}

// Gives the table's range in shown units, for rows with an editor number only; thresholds have
// none and need PropertyEditorRange.
std::optional<ShownRange> PropertyRange(int id)
{
    const PropertyInfo *p = FindProperty(id);
    if (!p || !p->hasEditor())
        return std::nullopt;
    return ShownRange{p->minimum, p->maximum};
}

std::optional<ShownRange> PropertyEditorRange(const Capsule &capsule, int id)
{
    // Also a threshold's: its record has the range of the field that shows it in the condition rows.
    const PropertyInfo *p = FindProperty(id);
    // Rows with named values or digit codes have no numeric range, and equal limits, as in the
    // identity rows, mean that none is set.
    if (!p || p->kind != ValueKind::Number || p->minimum >= p->maximum || !rowExists(capsule, id))
        return std::nullopt;
    std::optional<ShownRange> range = ShownRange{p->minimum, p->maximum};
    const int scale = capsule.GetScaleOfPar(HiByte(id), LoByte(id));
    const double lowest = ShownFromRaw(Capsule::kLowestRaw, scale);
    const double highest = ShownFromRaw(Capsule::kHighestRaw, scale);
    // A negative scale swaps the ends, hence the inner min and max: at -100 a higher raw value
    // shows as a lower number. The result is the part of the table's range that the capsule can
    // store.
    range->minimum = std::max(range->minimum, std::min(lowest, highest));
    range->maximum = std::min(range->maximum, std::max(lowest, highest));
    return range;
}

QString FormatNumber(double value, NumberFormat format, const QLocale &locale)
{
    value += 0.0; // no "-0"
    switch (format.style) {
    case NumberFormat::Fixed:
        return fixedText(value, format.digits, locale.decimalPoint().front());
    case NumberFormat::Significant:
        return significantText(value, format.digits, locale.decimalPoint().front());
    case NumberFormat::Shortest:
        break;
    }
    // The shortest form has just the digits needed to read the same double back; only the
    // separator follows the locale.
    return QString::number(value, 'g', QLocale::FloatingPointShortest)
        .replace(QLatin1Char('.'), locale.decimalPoint().front());
}

QString FormatNumberWithUnit(double value, const QString &unit, NumberFormat format, const QLocale &locale)
{
    const QString number = FormatNumber(value, format, locale);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

// German texts get a decimal comma; for any other language the numbers look as in MachineLocale,
// with a point.
QLocale LocaleOf(const Language &lang)
{
    return lang.offset() == Language::kGerman ? QLocale(QLocale::German, QLocale::Germany) : MachineLocale();
}

QLocale MachineLocale()
{
    return QLocale::c();
}

QString CondTypeName(std::int32_t code, const Language &lang)
{
    if (code == 0)
        return lang.GetResText(kTextNoCondition);
    // The check comes before the lookup because the code is added to a text id; an unknown code
    // could otherwise fetch an unrelated text.
    if (!CondTypeTable().isKnownCode(code))
        return unknownValue(code, lang);
    // The caption ends in its unit, "Charging voltage above  [V]"; the name is what stands before it.
    const QString caption = lang.GetResText(kCondTypeCaptions + code);
    const qsizetype bracket = caption.lastIndexOf(QLatin1Char('['));
    return (bracket < 0 ? caption : caption.left(bracket)).simplified();
}

// Must agree with EnumeratedValueText, which returns an empty text for the two kinds left out
// here.
bool HasNamedValues(int id)
{
    const PropertyInfo *p = FindProperty(id);
    return p && p->kind != ValueKind::Number && p->kind != ValueKind::DigitCode;
}

QString EnumeratedValueText(ValueKind kind, std::int32_t raw, const Language &lang)
{
    switch (kind) {
    case ValueKind::Number:
    case ValueKind::DigitCode:
        return {};
    case ValueKind::OperationMode:
        return namedValue(raw, {kTextAuto, kTextBooster, kTextCan}, lang);
    case ValueKind::ReductionMode:
        return namedValue(raw, {kTextDerating, kTextHysteresis}, lang);
    case ValueKind::OnOff:
        return namedValue(raw, {kTextOff, kTextOn}, lang);
    case ValueKind::TempSensors:
        // sensorsText looks at three digits only, so 1001 would read as "#3" without this limit.
        return raw < 0 || raw > 111 ? unknownValue(raw, lang) : sensorsText(raw, lang);
    case ValueKind::ConditionType:
        return CondTypeName(raw, lang);
    case ValueKind::ConditionLink:
        return lang.GetResText(raw == 0 ? kTextOr : kTextAnd);
    }
    return {};
}

QString PropertyValueText(const Capsule &capsule, int id, const Language &lang)
{
    const PropertyInfo *p = FindProperty(id);
    if (p && rowExists(capsule, id)) {
        // An empty name means that the kind has no named values, and the value is then written as
        // a number below.
        if (QString name = EnumeratedValueText(p->kind, rawOf(capsule, id), lang); !name.isEmpty())
            return name;
    }
    return FormatNumber(PropertyShown(capsule, id), NumberFormat::shortest(), LocaleOf(lang));
}

QString PropertyEditorText(const Capsule &capsule, int id, const QLocale &locale)
{
    const PropertyInfo *p = FindProperty(id);
    // Nominal voltage has one decimal, so raw 1440 at scale 20 reads "72.0 V", or "72,0 V" with a
    // German locale. An id without a record gets the shortest form.
    const NumberFormat format = p ? NumberFormat::fixed(p->decimals) : NumberFormat::shortest();
    return FormatNumberWithUnit(PropertyShown(capsule, id), PropertyUnit(capsule, id), format, locale);
}

} // namespace kw
