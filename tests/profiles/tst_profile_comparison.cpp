/*
 * Checks how two charger profiles are compared row by row and how the result is presented as
 * captions, value texts, JSON and plain text. The tests set raw values on top of a default
 * Capsule, pass two such capsules to CompareProfiles or, for values read from a charger, to
 * CompareWithCharger, and then examine the rows, the differences and the comment flag. The tables
 * name only the raw values that deviate, so the expected number for an untouched side is a Capsule
 * default. Raw values decide whether a row differs; scale, unit and wording affect only what is
 * shown.
 */
#include "capsule.h"
#include "profile_comparison.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <utility>

using namespace kw;

namespace {

/// (property id, raw value) pairs, applied in order with PutDataToCapsule.
using RawValues = QList<std::pair<int, int>>;

// Changes only the listed ids; whatever else the capsule holds stays as it was.
void put(Capsule &capsule, const RawValues &values)
{
    // PutDataToCapsule takes the id as two bytes, so ids above 255 work too: 425 is 0x1A9 and goes
    // in as 0x01 and 0xA9.
    for (const auto &[id, raw] : values)
        capsule.PutDataToCapsule(HiByte(id), LoByte(id), raw);
}

// Starts from the defaults of a new Capsule, so an empty list gives the default profile, and an id
// listed for neither side compares equal.
Capsule profileWith(const RawValues &values)
{
    Capsule capsule;
    put(capsule, values);
    return capsule;
}

// Section 2: maximum charging current, type and threshold of condition 1.
constexpr int kMaxCurrent2 = 152;
// The type code decides how the threshold in the next row is read. The tables use 10 for charging
// voltage above, 20 for a temperature and 30 for charging current below.
constexpr int kType21 = 162;
// Its raw value means nothing without the type: 100 is 5 V under type 10 but 5 A under type 30.
// Cases that check the shown threshold therefore set both ids.
constexpr int kValue21 = 163;

// Built when asked: the string table is not there before main() runs.
Language english() { return Language(Language::kEnglish); }

} // namespace

// Qt Test finds the private slots through the meta-object. A slot ending in _data runs first and
// fills the table, then the slot of the same name without the suffix runs once per table row. The
// last three tests have no table and run once.
class TestProfileComparison : public QObject
{
    Q_OBJECT

private slots:
    void comparesProfilePairs_data();
    void comparesProfilePairs();
    void captionInTheWindowsLanguage_data();
    void captionInTheWindowsLanguage();
    void valuesInTheTechniciansWords_data();
    void valuesInTheTechniciansWords();
    void commentsCompareAsAFileHoldsThem_data();
    void commentsCompareAsAFileHoldsThem();
    void jsonForm();
    void textForm();
    void chargerRowsNotReceivedAreNotCompared();
};

void TestProfileComparison::comparesProfilePairs_data()
{
    // The values streamed into a row must follow the order and types of these columns, since
    // QFETCH looks them up by column name and type.
    QTest::addColumn<RawValues>("a");
    QTest::addColumn<RawValues>("b");
    QTest::addColumn<QString>("commentB");
    QTest::addColumn<QList<int>>("differing");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("shownA");
    QTest::addColumn<double>("shownB");

    QTest::addRow("same") << RawValues{} << RawValues{} << "" << QList<int>{} << "" << 0.0 << 0.0;
    // Raw 960 at 1/20 V is 48 V. Side A is left alone and shows the default of 72 V.
    QTest::addRow("one general value") << RawValues{} << RawValues{{kParNominalVoltage, 960}} << "" << QList<int>{20}
                                       << "V" << 72.0 << 48.0;
    // The scale is -1/100, so raw 45 is shown as -0.45, and the default -0.3 corresponds to raw
    // 30.
    QTest::addRow("negative scale turns the sign") << RawValues{} << RawValues{{21, 45}} << "" << QList<int>{21}
                                                   << "%/°C" << -0.3 << -0.45;
    QTest::addRow("section value") << RawValues{{kMaxCurrent2, 535}} << RawValues{} << "" << QList<int>{kMaxCurrent2}
                                   << "A" << 26.75 << 0.0;
    // The threshold row's own scale is 1; under "charging current below" it counts in 1/20 A.
    QTest::addRow("threshold scale follows its type")
        << RawValues{{kType21, 30}, {kValue21, 50}} << RawValues{{kType21, 30}, {kValue21, 60}} << ""
        << QList<int>{kValue21} << "A" << 2.5 << 3.0;
    // Temperatures count in halves: 91 is 45.5 °C and 90 is 45 °C.
    QTest::addRow("threshold under a temperature type") << RawValues{{kType21, 20}, {kValue21, 91}}
                                                        << RawValues{{kType21, 20}, {kValue21, 90}} << ""
                                                        << QList<int>{kValue21} << "°C" << 45.5 << 45.0;
    // What the charger holds is the raw value: the type row tells the two apart, the threshold does not.
    QTest::addRow("same raw threshold under another type")
        << RawValues{{kType21, 10}, {kValue21, 100}} << RawValues{{kType21, 30}, {kValue21, 100}} << ""
        << QList<int>{kType21} << "" << 10.0 << 30.0;
    // A non-empty commentB makes the two comments differ, yet the list of differing ids stays
    // empty.
    QTest::addRow("comment only is no difference") << RawValues{} << RawValues{} << "another comment\r\n" << QList<int>{}
                                                   << "" << 0.0 << 0.0;
}

void TestProfileComparison::comparesProfilePairs()
{
    QFETCH(RawValues, a);
    QFETCH(RawValues, b);
    QFETCH(QString, commentB);
    QFETCH(QList<int>, differing);
    QFETCH(QString, unit);
    QFETCH(double, shownA);
    QFETCH(double, shownB);

    const QString commentA = QStringLiteral("the comment\r\n");
    // An empty commentB in the table stands for "the same comment as A", not for a missing
    // comment. That keeps the rows about values short.
    const ProfileComparison comparison =
        CompareProfiles(profileWith(a), commentA, profileWith(b), commentB.isEmpty() ? commentA : commentB, english());
    QList<int> ids;
    for (const ComparedProperty &row : comparison.differences())
        ids << row.id;
    // The list is compared as a whole, so extra rows, missing rows and a changed order all fail
    // here.
    QCOMPARE(ids, differing);
    QCOMPARE(comparison.same(), differing.isEmpty());
    // The flag is optional, because a comparison with a charger has no comment to judge. Comparing
    // it with a filled optional also fails if the flag is not set at all.
    QCOMPARE(comparison.commentDiffers, std::optional<bool>(!commentB.isEmpty()));
    // Only the first difference is checked for unit and shown values. Rows without a difference
    // carry placeholders in those columns.
    if (!differing.isEmpty()) {
        const ComparedProperty row = comparison.differences().first();
        QCOMPARE(row.unit, unit);
        QCOMPARE(row.a, shownA);
        QCOMPARE(row.b, shownB);
    }

    // Every property the charger takes is compared, and nothing else: 18 general rows, 7 × 20 section rows.
    QCOMPARE(comparison.rows.size(), 18 + 7 * 20);
    // First and last id pin the order of the rows: general ones first, beginning with id 20, then
    // the sections up to id 425.
    QCOMPARE(comparison.rows.first().id, kParNominalVoltage);
    QCOMPARE(comparison.rows.last().id, 425);
}

void TestProfileComparison::captionInTheWindowsLanguage_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("caption");
    // The column is declared as int, so the language offset is cast to keep the streamed type
    // equal to it.
    QTest::addRow("general, English") << int(Language::kEnglish) << 20 << "Nominal battery voltage [V]";
    QTest::addRow("general, German") << int(Language::kGerman) << 20 << "Nennspannung der Batterie [V]";
    QTest::addRow("section, English") << int(Language::kEnglish) << kMaxCurrent2 << "Section 2: Maximum charging current [A]";
    QTest::addRow("section, German") << int(Language::kGerman) << kMaxCurrent2 << "Abschnitt 2: Maximaler Ladestrom [A]";
    // The threshold caption has no unit in brackets, unlike the current above, because its unit
    // depends on the condition type.
    QTest::addRow("threshold") << int(Language::kEnglish) << kValue21 << "Section 2: Condition 1: value";
}

void TestProfileComparison::captionInTheWindowsLanguage()
{
    QFETCH(int, offset);
    QFETCH(int, id);
    QFETCH(QString, caption);
    // Two default capsules are enough here: rows holds equal properties as well, and the caption
    // does not need a difference.
    const ProfileComparison comparison = CompareProfiles(Capsule(), {}, Capsule(), {}, Language(offset));
    for (const ComparedProperty &row : comparison.rows) {
        if (row.id == id)
            QCOMPARE(row.caption, caption);
    }
}

void TestProfileComparison::valuesInTheTechniciansWords_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<RawValues>("a");
    QTest::addColumn<RawValues>("b");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("aText");
    QTest::addColumn<QString>("bText");

    const int en = Language::kEnglish;
    const int de = Language::kGerman;
    QTest::addRow("condition type") << en << RawValues{{kType21, 10}} << RawValues{{kType21, 30}} << kType21
                                    << "Charging voltage above" << "Charging current below";
    QTest::addRow("condition type, German") << de << RawValues{{kType21, 10}} << RawValues{} << kType21
                                            << QString::fromUtf8("Ladespannung überschritten") << "keine";
    QTest::addRow("mode") << en << RawValues{{26, 1}} << RawValues{{26, 2}} << 26 << "Booster" << "CAN";
    // A code without a name keeps its number in the text, so the user still sees what is stored.
    // The default side reads Auto.
    QTest::addRow("mode the program does not know") << en << RawValues{{26, 9}} << RawValues{} << 26 << "9 (unknown)"
                                                    << "Auto";
    // The raw value is decimal 101, which reads as sensors 1 and 3; 0 gives a word instead of an
    // empty text.
    QTest::addRow("sensors") << en << RawValues{{22, 101}} << RawValues{{22, 0}} << 22 << "#1, #3" << "none";
    QTest::addRow("reduction, German") << de << RawValues{{29, 1}} << RawValues{} << 29 << "Hysterese" << "Derating";
    QTest::addRow("ventilation") << en << RawValues{{39, 1}} << RawValues{} << 39 << "On" << "Off";
    // The link is the row after the threshold, id 164. Raw 1 is AND, and the default is OR.
    QTest::addRow("link") << en << RawValues{{kType21 + 2, 1}} << RawValues{} << kType21 + 2 << "AND" << "OR";
    // The decimal separator follows the language: 535 / 20 is 26,75 in German, while the English
    // row below uses a point.
    QTest::addRow("number, German") << de << RawValues{{kMaxCurrent2, 535}} << RawValues{} << kMaxCurrent2 << "26,75"
                                    << "0";
    QTest::addRow("number, English") << en << RawValues{{21, 45}} << RawValues{} << 21 << "-0.45" << "-0.3";
}

void TestProfileComparison::valuesInTheTechniciansWords()
{
    QFETCH(int, offset);
    QFETCH(RawValues, a);
    QFETCH(RawValues, b);
    QFETCH(int, id);
    const ProfileComparison comparison = CompareProfiles(profileWith(a), {}, profileWith(b), {}, Language(offset));
    // Kept in a local so that begin, end and the found iterator belong to one list that outlives
    // the checks below.
    const QList<ComparedProperty> differences = comparison.differences();
    const auto row = std::find_if(differences.begin(), differences.end(), [id](const ComparedProperty &r) { return r.id == id; });
    // Must come before the texts are read: QVERIFY leaves the function on failure, so the end
    // iterator is never dereferenced.
    QVERIFY(row != differences.end());
    QTEST(row->aText, "aText");
    QTEST(row->bText, "bText");
}

void TestProfileComparison::commentsCompareAsAFileHoldsThem_data()
{
    QTest::addColumn<QString>("editor"); ///< as the properties dialog stores it
    QTest::addColumn<QString>("file");   ///< as the reader gives it
    QTest::addColumn<bool>("differs");

    QTest::addRow("the same") << "Pack 48 V\r\n" << "Pack 48 V\r\n" << false;
    // Saving the editor's comment would write exactly what the file holds: no difference to report.
    QTest::addRow("typed without a last line end") << "Pack 48 V\r\nCell 4711" << "Pack 48 V\r\nCell 4711\r\n"
                                                   << false;
    QTest::addRow("an empty line a file drops") << "Pack 48 V\r\n\r\nCell 4711" << "Pack 48 V\r\nCell 4711\r\n"
                                                << false;
    // The check mark becomes a question mark when stored as Windows-1252, so the editor's text and
    // the file's text meet in the same form.
    QTest::addRow("a character Windows-1252 lacks") << "Checked \u2713" << "Checked ?\r\n" << false;
    QTest::addRow("other words") << "Pack 48 V\r\n" << "Pack 24 V\r\n" << true;
    QTest::addRow("only the file has one") << "" << "Pack 48 V\r\n" << true;
    QTest::addRow("only the editor has one") << "Pack 48 V" << "" << true;
    // A line holding a blank is not empty and is not dropped, so the editor has three lines
    // against the file's two.
    QTest::addRow("a line of one blank is kept") << "a\r\n \r\nb" << "a\r\nb\r\n" << true;
}

void TestProfileComparison::commentsCompareAsAFileHoldsThem()
{
    QFETCH(QString, editor);
    QFETCH(QString, file);
    QFETCH(bool, differs);
    const ProfileComparison comparison = CompareProfiles(Capsule(), editor, Capsule(), file, english());
    QCOMPARE(comparison.commentDiffers, std::optional<bool>(differs));
    QVERIFY(comparison.same()); // the comment never counts as a difference of the profiles
}

void TestProfileComparison::jsonForm()
{
    const ProfileComparison comparison =
        CompareProfiles(profileWith({{kMaxCurrent2, 535}}), {}, Capsule(), {}, english());
    // Compared byte by byte, which fixes the key order, the spacing, the final line end and the
    // number format: 26.75 as is, zero as 0 without decimals.
    QCOMPARE(ComparisonJson(comparison),
             QByteArray("{\"differences\": [{\"id\": 152, \"key\": \"Max_Lade_Strom\", \"section\": 2, \"caption\": "
                        "\"Section 2: Maximum charging current [A]\", \"unit\": \"A\", \"a\": 26.75, \"b\": 0}], "
                        "\"commentDiffers\": false}\n"));

    // Another condition type on each side: each value has its own unit.
    const ProfileComparison types = CompareProfiles(profileWith({{kType21, 10}, {kValue21, 1700}}), {},
                                                    profileWith({{kType21, 30}, {kValue21, 40}}), QStringLiteral("x"), english());
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(ComparisonJson(types), &error).object();
    // Checked first, because a parse error would give an empty object and the later checks would
    // fail with misleading messages.
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Compared as a QJsonValue so that a missing key, which is undefined, does not pass for a
    // boolean.
    QCOMPARE(json.value("commentDiffers"), QJsonValue(true));
    const QJsonArray rows = json.value("differences").toArray();
    QCOMPARE(rows.size(), 2);
    // Rows follow the id order, so the type (162) is at index 0 and the threshold (163) at index
    // 1. Raw 1700 / 20 is 85 V on side A, and 40 / 20 is 2 A on side B.
    const QJsonObject threshold = rows.at(1).toObject();
    QCOMPARE(threshold.value("id").toInt(), kValue21);
    QCOMPARE(threshold.value("unit").toString(), "V");
    QCOMPARE(threshold.value("a").toDouble(), 85.0);
    QCOMPARE(threshold.value("unitB").toString(), "A");
    QCOMPARE(threshold.value("b").toDouble(), 2.0);
    // unitB appears only where side B's unit differs from side A's; the type row has no such
    // difference.
    QVERIFY(!rows.at(0).toObject().contains("unitB"));
    // The codes stay as they were; the names come beside them.
    QCOMPARE(rows.at(0).toObject().value("a").toDouble(), 10.0);
    QCOMPARE(rows.at(0).toObject().value("aText").toString(), "Charging voltage above");
    QCOMPARE(rows.at(0).toObject().value("bText").toString(), "Charging current below");
    // Plain numbers get no text beside them; only coded values such as the type do.
    QVERIFY(!threshold.contains("aText"));
}

void TestProfileComparison::textForm()
{
    // The values are given with 152 before 21, while the expected text lists 21 first: output
    // follows the row order, not the order of setting.
    const ProfileComparison comparison = CompareProfiles(
        profileWith({{kMaxCurrent2, 535}, {21, 45}}), {}, Capsule(), {}, english());
    QCOMPARE(ComparisonText(comparison, "A", "B"),
             QString::fromUtf8("Temp_Koeff_Gasungsspannung\tsection -\tA -0.45\tB -0.3\t%/°C\t"
                               "Temperature coefficient of the gassing voltage [%/°C]\n"
                               "Max_Lade_Strom\tsection 2\tA 26.75\tB 0\tA\tSection 2: Maximum charging current [A]\n"
                               "2 properties differ\n"));
    // Equal profiles give an empty text, without even a line counting zero differences.
    QCOMPARE(ComparisonText(CompareProfiles(Capsule(), {}, Capsule(), {}, english()), "A", "B"), QString());

    // A threshold under another condition type on B's side carries B's unit with it.
    const QString types = ComparisonText(CompareProfiles(profileWith({{kType21, 10}, {kValue21, 1700}}), {},
                                                         profileWith({{kType21, 30}, {kValue21, 40}}), {}, english()),
                                         "A", "B");
    // Side B's value is followed by its own unit, "2 A", while the unit column keeps side A's V.
    QVERIFY2(types.contains("Wert_Vorwaerts_Bedingung_1\tsection 2\tA 85\tB 2 A\tV\tSection 2: Condition 1: value\n"),
             qPrintable(types));
}

void TestProfileComparison::chargerRowsNotReceivedAreNotCompared()
{
    // The charger's capsule still holds the defaults where a row did not arrive: they are not its values.
    const Capsule file = profileWith({{kParNominalVoltage, 960}, {kMaxCurrent2, 535}});
    const Capsule charger;
    QSet<int> received;
    // Collects the ids from a full comparison, which lists equal rows too, so that the set starts
    // out as if everything had arrived.
    for (const ComparedProperty &row : CompareProfiles(file, {}, charger, {}, english()).rows)
        received << row.id;
    // Only the nominal voltage counts as not received, although the file's 48 V differs from the
    // charger capsule's default.
    received.remove(kParNominalVoltage);

    const ProfileComparison comparison = CompareWithCharger(file, charger, received, english());
    QVERIFY(!comparison.same());
    // No comment is passed for either side, so the flag stays unset instead of false.
    QCOMPARE(comparison.commentDiffers, std::nullopt);
    // The voltage is listed under notInB instead of among the differences; the charging current
    // was received and does count.
    QCOMPARE(comparison.differences().size(), 1);
    QCOMPARE(comparison.differences().first().id, kMaxCurrent2);
    QCOMPARE(comparison.notInB().size(), 1);
    QCOMPARE(comparison.notInB().first().id, kParNominalVoltage);

    const QString text = ComparisonText(comparison, "file", "charger");
    QVERIFY2(text.contains("Batterie_Nennspannung\tsection -\tfile 48\tcharger not read\tV\t"), qPrintable(text));
    QVERIFY(text.contains("1 property could not be read from the charger and was not compared\n"));
    // 72 V is only the capsule's default and must not be shown as something the charger reported.
    QVERIFY(!text.contains("charger 72"));

    const QJsonObject json = QJsonDocument::fromJson(ComparisonJson(comparison)).object();
    // An unset flag leaves the key out altogether, so a reader of the JSON can tell "not compared"
    // from "equal".
    QVERIFY(!json.contains("commentDiffers"));
    const QJsonArray notRead = json.value("notRead").toArray();
    QCOMPARE(notRead.size(), 1);
    QCOMPARE(notRead.first().toObject().value("id").toInt(), kParNominalVoltage);
    QVERIFY(!notRead.first().toObject().contains("b"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProfileComparison)
#include "tst_profile_comparison.moc"
