/*
 * Stateless helpers for numbers and text: identifiers split into bytes, decimal digits read or
 * replaced, rounding, separators and shortened strings. Out-of-range input is mostly limited
 * instead of reported; only ToInt32Nearest answers with an empty result. RoundHalfEven is the
 * common base, used for the 32-bit conversion and for the cut lengths in FitTextToWidth.
 */
#include "value_helpers.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace kw {

std::uint8_t HiByte(std::int32_t value)
{
    return static_cast<std::uint8_t>(LimitVal<std::int32_t>(value / 256, 0, 255));
}

std::uint8_t LoByte(std::int32_t value)
{
    // For 4660 the high byte is 18 and the rest 4660 - 4608 = 52. A negative value gives 0 for
    // both bytes.
    const std::int64_t rest = std::int64_t(value) - 256 * std::int64_t(HiByte(value));
    return static_cast<std::uint8_t>(LimitVal<std::int64_t>(rest, 0, 255));
}

std::int32_t MakeParID(int hi, std::uint8_t lo)
{
    return hi * 256 + lo;
}

std::uint8_t GetDecDigit(std::int32_t value, int position)
{
    std::int32_t c = LimitVal<std::int32_t>(value, 0, 65535);
    const int p = LimitVal(position, 0, 4);
    std::int32_t digit = 0;
    for (int d = 0; d <= p; ++d) {
        // Each round takes the units digit and drops it: 4711 at position 2 yields 1, 1, then 7.
        digit = c - 10 * (c / 10);
        c /= 10;
    }
    return static_cast<std::uint8_t>(digit);
}

void SetDecDigit(std::int32_t &value, std::uint8_t digit, int position)
{
    std::int32_t c = LimitVal<std::int32_t>(value, 0, 65535);
    const int p = LimitVal(position, 0, 4);
    for (int d = 0; d <= p; ++d) {
        const std::int32_t current = c - 10 * (c / 10);
        if (d == p) {
            // Adds only the difference at that place: digit 5 at position 2 of 4711 gives 4711 +
            // (5 - 7) * 100 = 4511. A result beyond 32 bits leaves value unchanged.
            const double changed = double(value) + (double(digit) - current) * std::pow(10.0, d);
            value = ToInt32Nearest(changed).value_or(value);
        }
        c /= 10;
    }
}

double RoundHalfEven(double x)
{
    // nearbyint rounds in the current mode; make sure it is to-nearest-even.
    const int saved = std::fegetround();
    if (saved != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    if (saved != FE_TONEAREST)
        std::fesetround(saved);
    return r;
}

std::optional<std::int32_t> ToInt32Nearest(double x)
{
    const double r = RoundHalfEven(x);
    // Tested after rounding, since 2147483647.5 rounds up out of range, and before the cast, which
    // is undefined for such values.
    if (!(r >= double(std::numeric_limits<std::int32_t>::min())
          && r <= double(std::numeric_limits<std::int32_t>::max())))
        return std::nullopt; // also NaN
    return static_cast<std::int32_t>(r);
}

QString GetLocaleText(const QLocale &locale, int item)
{
    switch (item) {
    case kLocaleDecimalSeparator:
        return locale.decimalPoint();
    case kLocaleThousandsSeparator:
        return locale.groupSeparator();
    default:
        return {};
    }
}

QString ConvertSeparators(QString text, const QLocale &from, const QLocale &to)
{
    if (from == to)
        return text;
    const QString fromDecimal = GetLocaleText(from, kLocaleDecimalSeparator);
    const QString fromThousands = GetLocaleText(from, kLocaleThousandsSeparator);
    const QString toDecimal = GetLocaleText(to, kLocaleDecimalSeparator);
    const QString toThousands = GetLocaleText(to, kLocaleThousandsSeparator);
    // A separator of more than one character never matches a single character.
    auto matches = [](QChar c, const QString &separator) {
        return separator.size() == 1 && separator.at(0) == c;
    };
    // One pass looks at each character once, so swapped separators don't undo each other: German
    // "1.234,5" becomes English "1,234.5".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (matches(c, fromDecimal)) {
            if (!toDecimal.isEmpty())
                text[i] = toDecimal.at(0);
        } else if (matches(c, fromThousands)) {
            if (!toThousands.isEmpty())
                text[i] = toThousands.at(0);
        }
    }
    return text;
}

QString FitTextToWidth(QString text, int width, const TextWidthFunction &textWidth)
{
    int w = textWidth(text);
    while (width * 0.92 < w) {
        const qsizetype n = text.size();
        // Keeps slightly more of the start than of the end: 100 characters become 51 + 3 + 42 =
        // 96. At 20 the sum is 9 + 3 + 8 = 20, so the loop stops and the text may remain too wide.
        const auto left = qsizetype(MaxVal(0.0, RoundHalfEven(n * 0.95 * 0.55 - 1)));
        const auto right = qsizetype(MaxVal(0.0, RoundHalfEven(n * 0.95 * 0.45 - 1)));
        const QString shorter = text.left(left) + QStringLiteral("...") + text.right(right);
        // Short texts do not get shorter by a step; stop instead of looping forever.
        if (shorter.size() >= n)
            break;
        text = shorter;
        w = textWidth(text);
    }
    return text;
}

QString FileNameOfPath(const QString &path)
{
    // Without a separator both searches give -1, so mid(0) returns the whole path; a path ending
    // in one gives an empty name.
    const qsizetype cut = MaxVal(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

} // namespace kw
