#pragma once

#include "property_table.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace kw {

class Capsule;
class Language;

// The values of the properties as a user reads and types them. Everything that turns a raw value
// into a shown one or back, formats a value or names an enumerated value goes through here; the
// record (PropertyInfo) says how, the capsule holds the raw value and the scale in force (a condition
// threshold's scale follows the condition type in the row before it).

/// The divisor a scale stands for. No row has scale 0; should one get it, its raw value is taken as
/// the shown value instead of dividing by zero.
int UsableScale(int scale);

/// raw / scale in double precision; never -0.
double ShownFromRaw(std::int32_t raw, int scale);
/// shown × scale to the nearest whole number, halves to even; empty when it does not fit 32 bits.
std::optional<std::int32_t> RawFromShown(double shown, int scale);
/// RawFromShown with the product first limited to the 32-bit range, for a value typed in an editor.
std::int32_t RawFromShownLimited(double shown, int scale);
/// A raw value multiplied by ratio (a proportional conversion), halves to even, limited to 0..65535.
std::int32_t RawTimesRatio(std::int32_t raw, double ratio);

/// The shown value of a capsule row (raw / its scale); 0 for an id without a row.
double PropertyShown(const Capsule &capsule, int id);
/// The raw value that a shown value means for a capsule row with the scale it has now; empty for an id
/// without a row or a value that does not fit 32 bits.
std::optional<std::int32_t> PropertyRaw(const Capsule &capsule, int id, double shown);
/// PropertyRaw limited to 32 bits, for a value typed in an editor, for a row that exists.
std::int32_t PropertyRawLimited(const Capsule &capsule, int id, double shown);
/// Whether a row's shown value is a voltage (its unit is V, for a threshold that of its condition type).
bool IsVoltageProperty(const Capsule &capsule, int id);

/// The range an editor accepts for the property, in shown units; empty when no editor edits it.
struct ShownRange
{
    double minimum = 0;
    double maximum = 0;
    bool contains(double value) const { return value >= minimum && value <= maximum; }
};
std::optional<ShownRange> PropertyRange(int id);
/// The range a numeric field of the row accepts, in shown units: the record's range (a threshold's too)
/// narrowed to what the capsule keeps of the row (its raw range) at the scale the row has now (a
/// threshold's scale follows its condition type), so that a value within it is stored, not cut off.
/// Empty for a row without a numeric field.
std::optional<ShownRange> PropertyEditorRange(const Capsule &capsule, int id);

/// How a number is laid out: the shortest form that reads back exactly ("26.75", "-0.3", "0"), a
/// fixed count of decimals (rounded half away from zero by its decimal digits, as it reads), or a
/// count of significant digits without exponent.
struct NumberFormat
{
    enum Style { Shortest, Fixed, Significant };
    Style style = Shortest;
    int digits = 0;

    static NumberFormat shortest() { return {Shortest, 0}; }
    static NumberFormat fixed(int decimals) { return {Fixed, decimals}; }
    static NumberFormat significant(int digits) { return {Significant, digits}; }
};

/// The one formatter of the numbers a user reads. The locale gives the decimal separator; no group
/// separators are written.
QString FormatNumber(double value, NumberFormat format, const QLocale &locale);
/// FormatNumber followed by a space and the unit, when there is one.
QString FormatNumberWithUnit(double value, const QString &unit, NumberFormat format, const QLocale &locale);
/// The notation of numbers in a language: decimal comma in German, decimal point in English.
QLocale LocaleOf(const Language &lang);
/// The notation of the command line and of files: decimal point.
QLocale MachineLocale();

/// The name of an enumerated value ("Booster", "#1, #3", "Charging voltage above", "OR"); empty for
/// a property whose value is a number. A value the property does not define reads "7 (unknown)".
QString EnumeratedValueText(ValueKind kind, std::int32_t raw, const Language &lang);
/// Whether a property's values read as names rather than numbers (mode, sensors, condition type…).
bool HasNamedValues(int id);
/// The name of a condition type without its unit ("Charging voltage above"); "none" for code 0.
QString CondTypeName(std::int32_t code, const Language &lang);

/// A row's value as a technician reads it in a list: the name of an enumerated value, or the shown
/// number in the language's notation (shortest form), without a unit.
QString PropertyValueText(const Capsule &capsule, int id, const Language &lang);
/// A row's shown value with the record's decimals and unit, as its editor shows it ("72.0 V").
QString PropertyEditorText(const Capsule &capsule, int id, const QLocale &locale);

} // namespace kw
