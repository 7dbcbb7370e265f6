// What the profile chart shows: the reached sections, their limits as shown values with units, and
// the forward conditions at each boundary, in the window's language.
#include "capsule.h"
#include "section_values.h"
#include "profile_chart_model.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QTest>

#include <utility>

using namespace kw;
using namespace kw::test;

namespace {


// Values of a condition's link row. The link joins a condition to the one after it, so on the last
// condition it has no effect on the label.
constexpr int kOr = 0;
constexpr int kAnd = 1;

/// Section s with its limits and forward conditions (type, raw threshold, link to the next).
RawValues section(int s, int current, int voltage, const QList<std::tuple<int, int, int>> &conditions = {})
{
    // The count is taken from the list. A test that needs a different count appends another pair
    // for the same row, which works because the later pair wins.
    RawValues values{{sectionId(s, kSecForwardCount), int(conditions.size())},
                     {sectionId(s, kSecMaxCurrent), current},
                     {sectionId(s, kSecMaxVoltage), voltage}};
    // Conditions are numbered from 1 within a section, as sections are within a profile.
    int k = 1;
    for (const auto &[type, threshold, link] : conditions) {
        values << std::pair{typeId(s, k), type} << std::pair{valueId(s, k), threshold} << std::pair{linkId(s, k), link};
        ++k;
    }
    return values;
}

// Rows not named in the values keep what a new Capsule holds, so a test lists only what matters to
// it.
Capsule profileWith(const RawValues &values)
{
    Capsule capsule;
    applyValues(capsule, values);
    return capsule;
}

/// A section as one line: "current | voltage | exit label".
QStringList linesOf(const ProfileChartModel &model)
{
    // A section without an exit label ends in " | ", which is why expected lines for a last
    // section do too.
    QStringList lines;
    for (const ChartSection &s : model.sections)
        lines << s.current.text + QStringLiteral(" | ") + s.voltage.text + QStringLiteral(" | ") + s.exitLabel;
    return lines;
}

} // namespace

class TestProfileChartModel : public QObject
{
    Q_OBJECT

private slots:
    void reachedSectionsAndLabels_data();
    void reachedSectionsAndLabels();
    void valuesAndTermsPerLine();
    void boosterAndCanShowANote_data();
    void boosterAndCanShowANote();
};

void TestProfileChartModel::reachedSectionsAndLabels_data()
{
    QTest::addColumn<RawValues>("values");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("expected");

    const int en = Language::kEnglish;
    const int de = Language::kGerman;
    // Raw currents and voltages are twentieths: 500 is 25 A and 1152 is 57.6 V. A threshold uses
    // the scale of its type, so 1152 is again 57.6 V while 90 is plain minutes.
    const auto voltageOrTime = section(1, 500, 1152, {{kCondVoltageAbove, 1152, kOr}, {kCondSectionTimeAbove, 90, kOr}});

    // With no forward conditions the first section is also the last one reached, so one line is
    // expected rather than none.
    QTest::addRow("built-in profile: one section of zeros") << RawValues{} << en << QStringList{"0 A | 0 V | "};
    QTest::addRow("one section") << section(1, 500, 1152) << en << QStringList{"25 A | 57.6 V | "};
    QTest::addRow("OR, then the last reached section")
        << voltageOrTime + section(2, 50, 1100) << en
        << QStringList{"25 A | 57.6 V | U > 57.6 V OR t > 90 min", "2.5 A | 55 V | "};
    // Only section 1 is filled in, but its conditions lead on to section 2, which therefore
    // appears with zeros.
    QTest::addRow("AND") << section(1, 400, 1200, {{kCondCurrentBelow, 50, kAnd}, {kCondSectionTimeAbove, 30, kOr}})
                         << en << QStringList{"20 A | 60 V | I < 2.5 A AND t > 30 min", "0 A | 0 V | "};
    QTest::addRow("German: decimal comma and ODER")
        << voltageOrTime + section(2, 50, 1100) << de
        << QStringList{"25 A | 57,6 V | U > 57,6 V ODER t > 90 min", "2,5 A | 55 V | "};
    QTest::addRow("German: UND")
        << section(1, 400, 1200, {{kCondCurrentBelow, 50, kAnd}, {kCondSectionTimeAbove, 30, kOr}}) << de
        << QStringList{"20 A | 60 V | I < 2,5 A UND t > 30 min", "0 A | 0 V | "};
    // Other scales show here: temperature 90 is halved to 45 °C, and charge 200 is divided by 20
    // to give 10 Ah. The label adds no brackets around the AND.
    QTest::addRow("links as stored, left to right")
        << section(1, 400, 1200,
                   {{kCondVoltageAbove, 1160, kOr}, {kCondTemperatureAbove, 90, kAnd}, {kCondSectionChargeAbove, 200, kOr}})
        << en << QStringList{"20 A | 60 V | U > 58 V OR T > 45 °C AND Q > 10 Ah", "0 A | 0 V | "};

    // Sections 1 to 6 each lead on by time, so the chain runs through to the seventh. Section 3,
    // for example, has raw values 300 and 1030, shown as 15 A and 51.5 V.
    RawValues seven;
    for (int s = 1; s <= 6; ++s)
        seven += section(s, 100 * s, 1000 + 10 * s, {{kCondSectionTimeAbove, 60, kOr}});
    seven += section(7, 20, 1100);
    QStringList sevenLines;
    // QString::arg writes a double with a point and without trailing zeros, which matches the
    // English labels: section 2 gives "51", not "51.0".
    for (int s = 1; s <= 6; ++s)
        sevenLines << QStringLiteral("%1 A | %2 V | t > 60 min").arg(5 * s).arg(50 + 0.5 * s);
    sevenLines << "1 A | 55 V | ";
    QTest::addRow("seven sections") << seven << en << sevenLines;

    // Section 2 has no way forward, so the chain ends there and section 3 stays out despite its
    // current, voltage and condition.
    QTest::addRow("a section after the first without conditions is never reached")
        << section(1, 500, 1152, {{kCondSectionTimeAbove, 10, kOr}}) + section(2, 100, 1100)
               + section(3, 300, 1180, {{kCondSectionTimeAbove, 10, kOr}})
        << en << QStringList{"25 A | 57.6 V | t > 10 min", "5 A | 55 V | "};
    // The count decides whether a condition exists; a threshold of 0 does not mean that it is
    // unused.
    QTest::addRow("zero thresholds are shown as zero")
        << section(1, 0, 0, {{kCondCurrentBelow, 0, kOr}}) << en << QStringList{"0 A | 0 V | I < 0 A", "0 A | 0 V | "};
    // A voltage rise of 5 is 0.25 V, a temperature rise of 6 is 3 °C, and a relative charge of 160
    // is 80 %. The digital inputs show their raw 1 or 0.
    QTest::addRow("rises, relative charge, digital inputs")
        << section(1, 200, 1000,
                   {{kCondVoltageRiseBelow, 5, kOr}, {kCondTemperatureRiseAbove, 6, kOr}, {kCondRelativeChargeAbove, 160, kAnd},
                    {kCondInputDI3, 1, kOr}, {kCondInputDI4, 0, kOr}})
        << en
        << QStringList{"10 A | 50 V | ΔU in 5 min < 0.25 V OR ΔT > 3 °C OR Q rel. > 80 % AND DI3 = 1 OR DI4 = 0",
                       "0 A | 0 V | "};
    // With no known unit the raw 3 is shown unscaled, and the condition still leads on to section
    // 2.
    QTest::addRow("an unknown type is named by its code")
        << section(1, 200, 1000, {{99, 3, kOr}}) << en << QStringList{"10 A | 50 V | type 99: 3", "0 A | 0 V | "};
    // A count above five from a foreign file: a section holds five conditions, and those five act.
    RawValues six = section(1, 200, 1000,
                            {{kCondSectionTimeAbove, 1, kOr}, {kCondSectionTimeAbove, 2, kOr}, {kCondSectionTimeAbove, 3, kOr},
                             {kCondSectionTimeAbove, 4, kOr}, {kCondSectionTimeAbove, 5, kOr}});
    // Replaces the count of 5 that section() wrote. The model must stop at five instead of reading
    // a sixth condition from rows that belong to something else.
    six << std::pair{sectionId(1, kSecForwardCount), 6};
    QTest::addRow("a count above five shows five")
        << six << en << QStringList{"10 A | 50 V | t > 1 min OR t > 2 min OR t > 3 min OR t > 4 min OR t > 5 min", "0 A | 0 V | "};
}

void TestProfileChartModel::reachedSectionsAndLabels()
{
    QFETCH(RawValues, values);
    QFETCH(int, language);
    QFETCH(QStringList, expected);
    const ProfileChartModel model = BuildProfileChartModel(profileWith(values), Language(language));
    // None of the rows sets an operation mode, so the sections have to apply and no note may
    // replace them.
    QVERIFY(model.sectionsApply);
    QVERIFY(model.note.isEmpty());
    QCOMPARE(linesOf(model), expected);
    // Numbers start at 1 and have no gaps, since the chain is followed from section 1.
    for (int i = 0; i < model.sections.size(); ++i)
        QCOMPARE(model.sections.at(i).number, i + 1);
}

void TestProfileChartModel::valuesAndTermsPerLine()
{
    // The links differ on purpose, first OR and then AND, so that a link word put at the wrong
    // term shows.
    const Capsule profile = profileWith(
        section(1, 513, 1152, {{kCondVoltageAbove, 1152, kOr}, {kCondSectionTimeAbove, 90, kAnd}, {kCondCurrentBelow, 40, kOr}})
        + section(2, 60, 1090));
    const ProfileChartModel model = BuildProfileChartModel(profile, Language(Language::kGerman));
    QCOMPARE(model.sections.size(), 2);
    const ChartSection &first = model.sections.first();
    // The shown value keeps its precision: 513 / 20 is 25.65, not the editor's "25.7".
    QCOMPARE(first.current.value, 25.65);
    QCOMPARE(first.current.unit, "A");
    QCOMPARE(first.current.text, "25,65 A");
    // QCOMPARE allows doubles a small relative difference, so 1152 / 20 need not match the literal
    // to the last bit.
    QCOMPARE(first.voltage.value, 57.6);
    QCOMPARE(first.voltage.unit, "V");
    QCOMPARE(first.name, "Abschnitt 1");
    // Each link word stands before the term that follows it: the first condition's OR opens the
    // second term and the second's AND opens the third. The third condition's own link is not
    // shown.
    QCOMPARE(first.exitTerms, (QStringList{"U > 57,6 V", "ODER t > 90 min", "UND I < 2 A"}));
    // Section 2 has only 3 A and 54.5 V, so both maxima come from section 1.
    QCOMPARE(model.largestCurrent(), 25.65);
    QCOMPARE(model.largestVoltage(), 57.6);
    QCOMPARE(model.currentAxis, "Max. Ladestrom [A]");
    QCOMPARE(model.voltageAxis, "Max. Ladespannung [V]");
    // The last section has no way forward and thus no terms; the model carries a note about it
    // instead.
    QVERIFY(model.sections.last().exitTerms.isEmpty());
    QVERIFY(!model.lastSectionNote.isEmpty());
}

void TestProfileChartModel::boosterAndCanShowANote_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("modeName");
    QTest::addRow("Booster") << 1 << int(Language::kEnglish) << "Booster";
    QTest::addRow("CAN") << 2 << int(Language::kEnglish) << "CAN";
    // Modes 2 and 5 share one name, so the mode number cannot simply be matched against 2.
    QTest::addRow("5 is shown as CAN") << 5 << int(Language::kEnglish) << "CAN";
    QTest::addRow("CAN in German") << 2 << int(Language::kGerman) << "CAN";
}

void TestProfileChartModel::boosterAndCanShowANote()
{
    QFETCH(int, mode);
    QFETCH(int, language);
    QFETCH(QString, modeName);
    // The sections are filled in and would be reached in the default mode, so an empty list below
    // can only come from the operation mode.
    const RawValues values =
        section(1, 500, 1152, {{kCondSectionTimeAbove, 90, kOr}}) + section(2, 50, 1100) + RawValues{{kParOperationMode, mode}};
    const ProfileChartModel model = BuildProfileChartModel(profileWith(values), Language(language));
    QVERIFY(!model.sectionsApply);
    QVERIFY(model.sections.isEmpty());
    // Checked apart from the full text: if the resource had no place for the name, arg() would
    // change nothing on either side and the comparison below would still pass.
    QVERIFY2(model.note.contains(modeName), qPrintable(model.note));
    QCOMPARE(model.note, Language(language).GetResText(4474).arg(modeName));
}

QTEST_APPLESS_MAIN(TestProfileChartModel)
#include "tst_profile_chart_model.moc"
