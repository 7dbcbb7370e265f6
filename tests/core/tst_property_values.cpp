/*
 * Checks the conversion between the whole numbers a Capsule stores and the values a user sees and
 * types. A shown value is the raw one divided by the row's scale; the way back multiplies and
 * rounds to a whole number. On top of that come the texts for lists and editors, the ranges an
 * editor allows, and the number formats of both languages. A condition's threshold is the special
 * case throughout: its scale and unit depend on the type stored in the row before it, so that type
 * has to be in the capsule first.
 */
#include "capsule.h"
#include "property_values.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QTest>

#include <cmath>

using namespace kw;

namespace {

constexpr int kGerman = Language::kGerman;
constexpr int kEnglish = Language::kEnglish;

// Splits a combined id into the two keys the capsule takes, the high byte first and then the low
// byte.
void put(Capsule &capsule, int id, std::int32_t raw)
{
    capsule.PutDataToCapsule(HiByte(id), LoByte(id), raw);
}

// Threshold row of condition 1 in section 2, and its type row before it.
constexpr int kType = SectionBaseId(2) + kSecFirstCondition;
// A condition takes three rows in a sequence: its type, its threshold and its link to the next.
// The tests rely on this order when they use kType + 2 or id - 1.
constexpr int kThreshold = kType + 1;
// No type given: the row keeps the type it has.
constexpr int kKeepType = -1;

} // namespace

class TestPropertyValues : public QObject
{
    Q_OBJECT

private slots:
    void rawToShown_data();
    void rawToShown();
    void shownToRawRoundsHalvesToEven_data();
    void shownToRawRoundsHalvesToEven();
    void scaleZeroIsGuarded();
    void ranges_data();
    void ranges();
    void editorRangesHoldOnlyWhatTheCapsuleKeeps_data();
    void editorRangesHoldOnlyWhatTheCapsuleKeeps();
    void numberFormats_data();
    void numberFormats();
};

// Each row stores one raw number and expects three views of it: the value, the text in a list and
// the text in an editor. The list shows a number with the decimals it needs, or a word for an
// enumerated row; the editor has fixed decimals and the unit.
void TestPropertyValues::rawToShown_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("type"); // condition type stored before the value, or kKeepType
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("language");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QString>("text");   // as a list shows it
    QTest::addColumn<QString>("editor"); // with the record's decimals and unit

    const int S = SectionBaseId(2);
    // 1441 / 20 is 72.05. The list shows that in full, while the editor's one decimal rounds it to
    // 72.1.
    QTest::addRow("scaled, en") << int(kParNominalVoltage) << kKeepType << 1441 << kEnglish << 72.05 << "72.05" << "72.1 V";
    QTest::addRow("scaled, de") << int(kParNominalVoltage) << kKeepType << 1441 << kGerman << 72.05 << "72,05" << "72,1 V";
    QTest::addRow("section row") << S + kSecMaxCurrent << kKeepType << 1003 << kGerman << 50.15 << "50,15" << "50,2 A";
    // The scale is -100, so the positive raw 30 means -0.3.
    QTest::addRow("negative scale") << int(kParTempCoefficient) << kKeepType << 30 << kEnglish << -0.3 << "-0.3" << "-0.30 %/°C";
    QTest::addRow("negative scale, de") << int(kParDeratingSlope) << kKeepType << 425 << kGerman << -4.25 << "-4,25" << "-4,3 A/°C";
    // Zero divided by a negative scale is a negative zero in floating point; neither text may show
    // its minus sign.
    QTest::addRow("negative scale, zero") << int(kParTempCoefficient) << kKeepType << 0 << kEnglish << 0.0 << "0" << "0.00 %/°C";
    // Stored in minutes and shown in hours: 90 / 60 is 1.5.
    QTest::addRow("hours in minutes") << int(kParShutdownTime) << kKeepType << 90 << kGerman << 1.5 << "1,5" << "1,5 h";
    // A value beyond what the editor would accept is still shown as it is, not cut to the range.
    QTest::addRow("above the editor's range") << int(kParMaxMainsCurrent) << kKeepType << 2000 << kEnglish << 100.0 << "100" << "100.0 A";
    QTest::addRow("mode") << int(kParOperationMode) << kKeepType << 1 << kEnglish << 1.0 << "Booster" << "1.0";
    QTest::addRow("mode, de") << int(kParOperationMode) << kKeepType << 0 << kGerman << 0.0 << "Auto" << "0,0";
    // A number without a word is shown with a remark, so that an unexpected value stays visible.
    QTest::addRow("mode out of range") << int(kParOperationMode) << kKeepType << 7 << kEnglish << 7.0 << "7 (unknown)" << "7.0";
    QTest::addRow("mode out of range, de") << int(kParOperationMode) << kKeepType << 7 << kGerman << 7.0 << "7 (unbekannt)" << "7,0";
    QTest::addRow("reduction") << int(kParReductionMode) << kKeepType << 1 << kGerman << 1.0 << "Hysterese" << "1,0";
    // The decimal digits are switches, one for each sensor: 101 means the first and the third, 10
    // the second. A digit other than 0 or 1, as in 120 below, makes the whole value unknown.
    QTest::addRow("sensors") << int(kParTempSensors) << kKeepType << 101 << kEnglish << 101.0 << "#1, #3" << "101.0";
    QTest::addRow("sensor 2") << int(kParTempSensors) << kKeepType << 10 << kEnglish << 10.0 << "#2" << "10.0";
    QTest::addRow("no sensor, de") << int(kParTempSensors) << kKeepType << 0 << kGerman << 0.0 << "keiner" << "0,0";
    QTest::addRow("sensor digit 2") << int(kParTempSensors) << kKeepType << 120 << kEnglish << 120.0 << "120 (unknown)" << "120.0";
    QTest::addRow("on") << int(kParVentilationBit) << kKeepType << 1 << kEnglish << 1.0 << "On" << "1.0";
    QTest::addRow("off, de") << int(kParVentilationBit) << kKeepType << 0 << kGerman << 0.0 << "Aus" << "0,0";
    QTest::addRow("condition type") << kType << kKeepType << 10 << kEnglish << 10.0 << "Charging voltage above" << "10.0";
    QTest::addRow("condition type, de") << kType << kKeepType << 30 << kGerman << 30.0 << "Ladestrom unterschritten" << "30,0";
    QTest::addRow("no condition type") << kType << kKeepType << 0 << kEnglish << 0.0 << "none" << "0.0";
    QTest::addRow("unknown condition type") << kType << kKeepType << 99 << kEnglish << 99.0 << "99 (unknown)" << "99.0";
    QTest::addRow("link OR") << kType + 2 << kKeepType << 0 << kEnglish << 0.0 << "OR" << "0.0";
    QTest::addRow("link AND, de") << kType + 2 << kKeepType << 1 << kGerman << 1.0 << "UND" << "1,0";
    // For a current the scale is 20, so 50 reads 2.5 A. The same 50 under a time type in a row
    // below reads 50 minutes.
    QTest::addRow("threshold of a current") << kThreshold << 30 << 50 << kEnglish << 2.5 << "2.5" << "2.50 A";
    QTest::addRow("threshold of a voltage, de") << kThreshold << 10 << 1153 << kGerman << 57.65 << "57,65" << "57,65 V";
    QTest::addRow("threshold of a time") << kThreshold << 41 << 50 << kEnglish << 50.0 << "50" << "50.00 min";
    QTest::addRow("threshold of a share") << kThreshold << 52 << 205 << kGerman << 102.5 << "102,5" << "102,50 %";
    // Without a known type the raw number is shown unscaled and without a unit.
    QTest::addRow("threshold, unknown type") << kThreshold << 99 << 50 << kEnglish << 50.0 << "50" << "50.00";
    QTest::addRow("status LED code") << S + kSecCurrentLed << kKeepType << 102 << kEnglish << 102.0 << "102" << "102.0";
}

void TestPropertyValues::rawToShown()
{
    QFETCH(int, id);
    QFETCH(int, type);
    QFETCH(int, raw);
    QFETCH(int, language);
    Capsule capsule;
    // The type goes in first, at the row just before the threshold, because it decides how the
    // threshold is read.
    if (type != kKeepType)
        put(capsule, id - 1, type);
    put(capsule, id, raw);
    const Language lang(language);

    // QTEST compares the result with the named column of the current row. For doubles it allows a
    // tiny relative difference, which the divisions here need.
    QTEST(PropertyShown(capsule, id), "shown");
    QTEST(PropertyValueText(capsule, id, lang), "text");
    QTEST(PropertyEditorText(capsule, id, LocaleOf(lang)), "editor");
    // Back again: the shown value means the raw value it came from.
    QCOMPARE(PropertyRaw(capsule, id, PropertyShown(capsule, id)), std::optional<std::int32_t>(raw));
}

// "raw" has no value where the result does not fit into 32 bits, while "limited" is then the
// nearest number that does. A half goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
void TestPropertyValues::shownToRawRoundsHalvesToEven_data()
{
    QTest::addColumn<double>("shown");
    QTest::addColumn<int>("scale");
    QTest::addColumn<std::optional<std::int32_t>>("raw");
    QTest::addColumn<std::int32_t>("limited");

    QTest::addRow("2.5 down") << 2.5 << 1 << std::optional<std::int32_t>(2) << 2;
    QTest::addRow("3.5 up") << 3.5 << 1 << std::optional<std::int32_t>(4) << 4;
    QTest::addRow("1.25 °C in halves") << 1.25 << 2 << std::optional<std::int32_t>(2) << 2;
    QTest::addRow("1.75 °C in halves") << 1.75 << 2 << std::optional<std::int32_t>(4) << 4;
    // 0.125 * 20 is 2.5 and goes down to 2; in the next row 0.375 * 20 is 7.5 and goes up to 8.
    // Both inputs are exact in binary, so these are true halves.
    QTest::addRow("0.125 V in 1/20") << 0.125 << 20 << std::optional<std::int32_t>(2) << 2;
    QTest::addRow("0.375 V in 1/20") << 0.375 << 20 << std::optional<std::int32_t>(8) << 8;
    // Two negatives: -1.25 * -2 is 2.5, which rounds to 2 as for a positive scale.
    QTest::addRow("negative scale") << -1.25 << -2 << std::optional<std::int32_t>(2) << 2;
    QTest::addRow("not in 32 bits") << 3e9 << 1 << std::optional<std::int32_t>() << 2147483647;
    // Written as a subtraction because 2147483648 does not fit into an int, so the lowest int
    // cannot be written as a single negated literal.
    QTest::addRow("not in 32 bits, negative") << -3e9 << 1 << std::optional<std::int32_t>() << -2147483647 - 1;
    QTest::addRow("scale 0 takes the value as it is") << 5.0 << 0 << std::optional<std::int32_t>(5) << 5;
}

void TestPropertyValues::shownToRawRoundsHalvesToEven()
{
    QFETCH(double, shown);
    QFETCH(int, scale);
    QTEST(RawFromShown(shown, scale), "raw");
    QTEST(RawFromShownLimited(shown, scale), "limited");
}

// A scale of 0 would mean a division by zero. It is treated as 1 instead, in both directions and
// in the text.
void TestPropertyValues::scaleZeroIsGuarded()
{
    Capsule capsule;
    put(capsule, kParMaxMainsCurrent, 320);
    // Overrides the row's own scale of 20, under which 320 would read 16.
    capsule.PutScaleToPar(HiByte(kParMaxMainsCurrent), LoByte(kParMaxMainsCurrent), 0);
    QCOMPARE(ShownFromRaw(320, 0), 320.0);
    QCOMPARE(PropertyShown(capsule, kParMaxMainsCurrent), 320.0);
    QCOMPARE(PropertyValueText(capsule, kParMaxMainsCurrent, Language(kEnglish)), QStringLiteral("320"));
    QCOMPARE(PropertyRaw(capsule, kParMaxMainsCurrent, 320.0), std::optional<std::int32_t>(320));
    // An id without a row has nothing to show and takes nothing.
    QCOMPARE(PropertyShown(capsule, 24), 0.0);
    // No value, rather than 0, tells the caller that there is nowhere to store the number.
    QCOMPARE(PropertyRaw(capsule, 24, 1.0), std::optional<std::int32_t>());
}

void TestPropertyValues::ranges_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");

    QTest::addRow("nominal voltage") << int(kParNominalVoltage) << true << 12.0 << 600.0;
    // The limits are in shown units and in rising order, although the negative scale makes -10 the
    // larger raw number.
    QTest::addRow("negative range") << int(kParDeratingSlope) << true << -10.0 << 0.0;
    QTest::addRow("section limit") << SectionBaseId(7) + kSecMaxVoltage << true << 0.0 << 720.0;
    // No range means no number editor. The zeros fill the columns and are not compared.
    QTest::addRow("enumerated, no editor") << int(kParOperationMode) << false << 0.0 << 0.0;
    QTest::addRow("no row") << 24 << false << 0.0 << 0.0;
}

void TestPropertyValues::ranges()
{
    QFETCH(int, id);
    QFETCH(bool, edited);
    const std::optional<ShownRange> range = PropertyRange(id);
    QCOMPARE(range.has_value(), edited);
    if (range) {
        QTEST(range->minimum, "minimum");
        QTEST(range->maximum, "maximum");
    }
}

// Unlike PropertyRange, PropertyEditorRange also takes the capsule, because a threshold's limits
// depend on the condition type stored there.
void TestPropertyValues::editorRangesHoldOnlyWhatTheCapsuleKeeps_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("type"); // the condition type put before a threshold; -1 for none
    QTest::addColumn<bool>("edited");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");

    const int threshold = SectionBaseId(2) + kSecFirstCondition + 1;
    // The records' own ranges where the capsule keeps all of them.
    QTest::addRow("nominal voltage") << int(kParNominalVoltage) << -1 << true << 12.0 << 600.0;
    QTest::addRow("negative scale") << int(kParTempCoefficient) << -1 << true << -1.0 << 0.0;
    // The upper limit fits: 999 hours are 59940 minutes, below 65535.
    QTest::addRow("hours kept in minutes") << int(kParShutdownTime) << -1 << true << 0.0 << 999.0;
    // A threshold's record allows any number; the capsule keeps raw 0..65535 at the type's scale.
    QTest::addRow("voltage threshold") << threshold << int(kCondVoltageAbove) << true << 0.0 << 3276.75;
    // Temperatures are kept in halves, so 65535 / 2 gives 32767.5. Voltages in twentieths end at
    // 65535 / 20, which is 3276.75, and times at 65535 itself.
    QTest::addRow("temperature threshold") << threshold << int(kCondTemperatureAbove) << true << 0.0 << 32767.5;
    QTest::addRow("time threshold") << threshold << int(kCondSectionTimeAbove) << true << 0.0 << 65535.0;
    QTest::addRow("enumerated, no editor") << int(kParOperationMode) << -1 << false << 0.0 << 0.0;
}

void TestPropertyValues::editorRangesHoldOnlyWhatTheCapsuleKeeps()
{
    QFETCH(int, id);
    QFETCH(int, type);
    QFETCH(bool, edited);
    Capsule capsule;
    // A negative type means that the row is no threshold, and nothing is stored before it.
    if (type >= 0)
        capsule.PutDataToCapsule(HiByte(id - 1), LoByte(id - 1), type);
    const std::optional<ShownRange> range = PropertyEditorRange(capsule, id);
    QCOMPARE(range.has_value(), edited);
    // Without an editor there are no limits to try.
    if (!range)
        return;
    QTEST(range->minimum, "minimum");
    QTEST(range->maximum, "maximum");
    // The capsule keeps both limits as they are.
    for (double limit : {range->minimum, range->maximum}) {
        // Stores each limit as an editor would and reads it back. A limit that the capsule cut or
        // rounded would come back changed.
        capsule.PutDataToCapsule(HiByte(id), LoByte(id), PropertyRawLimited(capsule, id, limit));
        QCOMPARE(PropertyShown(capsule, id), limit);
    }
}

void TestPropertyValues::numberFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");

    // Held as int to match the "style" column; the test turns the number back into a style.
    const int shortest = NumberFormat::Shortest;
    const int fixed = NumberFormat::Fixed;
    const int significant = NumberFormat::Significant;
    QTest::addRow("shortest") << 26.75 << shortest << 0 << kEnglish << "26.75";
    QTest::addRow("shortest, de") << 26.75 << shortest << 0 << kGerman << "26,75";
    // The German locale would normally write 12.345,5; the format leaves the group separator out.
    QTest::addRow("shortest, no group separator") << 12345.5 << shortest << 0 << kGerman << "12345,5";
    QTest::addRow("shortest, no -0") << -0.0 << shortest << 0 << kEnglish << "0";
    // The nearest double to 16.65 lies slightly below it, so plain rounding would give 16.6. The
    // result must follow the digits a user reads.
    QTest::addRow("fixed rounds as it reads") << 16.65 << fixed << 1 << kEnglish << "16.7";
    QTest::addRow("fixed, de") << 16.65 << fixed << 2 << kGerman << "16,65";
    // Rounding -0.04 to one decimal leaves nothing but the sign, which is dropped.
    QTest::addRow("fixed, no -0.0") << -0.04 << fixed << 1 << kEnglish << "0.0";
    // A half in a text goes away from zero, so -4.25 reads -4.3. Raw values follow a different
    // rule, where halves go to the even number.
    QTest::addRow("fixed, negative") << -4.25 << fixed << 1 << kEnglish << "-4.3";
    QTest::addRow("significant") << 1.0 / 3 << significant << 7 << kEnglish << "0.3333333";
    // Fifteen digits are the most that may appear; zeros at the end are not filled in.
    QTest::addRow("significant, de") << 57.6 << significant << 15 << kGerman << "57,6";
    // The number is longer than the 15 digits asked for, yet it is written out in full and not
    // with an exponent.
    QTest::addRow("significant, large") << 1e16 << significant << 15 << kEnglish << "10000000000000000";
}

void TestPropertyValues::numberFormats()
{
    QFETCH(double, value);
    QFETCH(int, style);
    QFETCH(int, digits);
    QFETCH(int, language);
    const NumberFormat format{NumberFormat::Style(style), digits};
    QTEST(FormatNumber(value, format, LocaleOf(Language(language))), "text");
}

QTEST_GUILESS_MAIN(TestPropertyValues)
#include "tst_property_values.moc"
