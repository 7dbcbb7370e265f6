#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace kw {

template <typename T>
T MinVal(T a, T b) { return a <= b ? a : b; }

template <typename T>
T MaxVal(T a, T b) { return a >= b ? a : b; }

/// Limits x to low..high; with low > high the result is high.
template <typename T>
T LimitVal(T x, T low, T high) { return MinVal(MaxVal(x, low), high); }

/// High byte of a property identifier, limited to 0..255.
std::uint8_t HiByte(std::int32_t value);
/// Low byte of a property identifier, limited to 0..255.
std::uint8_t LoByte(std::int32_t value);
std::int32_t MakeParID(int hi, std::uint8_t lo);

/// Decimal digit at position (0 = units) of value; value limited to 0..65535, position to 0..4.
std::uint8_t GetDecDigit(std::int32_t value, int position);
/// Replaces the decimal digit at position in value and leaves the other digits.
void SetDecDigit(std::int32_t &value, std::uint8_t digit, int position);

/// Rounds to the nearest integer, halves to even.
double RoundHalfEven(double x);
/// RoundHalfEven converted to 32 bits; empty when the result does not fit.
std::optional<std::int32_t> ToInt32Nearest(double x);

/// Locale information items asked for by the number conversions.
enum LocaleItem : int { kLocaleDecimalSeparator = 14, kLocaleThousandsSeparator = 15 };

QString GetLocaleText(const QLocale &locale, int item);
/// Maps the decimal and thousands separators of one locale onto another's, character for character.
QString ConvertSeparators(QString text, const QLocale &from, const QLocale &to);

using TextWidthFunction = std::function<int(const QString &)>;
/// Shortens text in its middle ("...") until it fits 92 % of width as measured by textWidth.
QString FitTextToWidth(QString text, int width, const TextWidthFunction &textWidth);

/// The last piece of a path (after the last backslash or slash).
QString FileNameOfPath(const QString &path);

} // namespace kw
