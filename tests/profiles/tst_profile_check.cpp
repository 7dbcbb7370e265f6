/*
 * Runs CheckProfile on variations of one clean 72 V profile and compares the findings it returns.
 * Each test gets its profile from cleanProfile, which lays a list of raw changes over a fixed
 * base, so a test states just the rows that matter to it. One table drives the rule checks,
 * boundary by boundary; the other tests look at the English and German wording, the text lines and
 * the JSON form. Raw values are scaled integers: voltages and currents count in twentieths,
 * hysteresis temperatures in halves.
 */
#include "capsule.h"
#include "section_values.h"
#include "profile_check.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <utility>

using namespace kw;
using namespace kw::test;

namespace {


// Ids of general rows, used as keys in the change lists and expected again in the ids of a
// finding. kReduction at 1 puts the two hysteresis rows to use; the value cleanProfile leaves
// there puts kDerating to use instead.
constexpr int kSensors = 22;
constexpr int kReduction = 29;
constexpr int kDerating = 30;
constexpr int kHysteresisOn = 32;
constexpr int kHysteresisOff = 33;
constexpr int kShutdownVoltage = 35;

/// A 72 V profile that breaks no rule: section 1 charges at up to 20 A and 84 V until the voltage
/// passes 80 V, section 2 holds 80 V at up to 5 A; sections 3 to 7 keep their built-in values.
/// Emergency shutdown at 90 V.
Capsule cleanProfile(const RawValues &changes = {})
{
    Capsule capsule;
    // Raw 400 is 20 A and 1680 is 84 V. Section 1 needs its one forward condition, or section 2
    // would count as never reached and draw a C7 note.
    RawValues values{
        {sectionId(1, kSecForwardCount), 1},   {sectionId(1, kSecMaxCurrent), 400}, {sectionId(1, kSecMaxVoltage), 1680},
        {typeId(1, 1), kCondVoltageAbove},     {valueId(1, 1), 1600},
        {sectionId(2, kSecMaxCurrent), 100},   {sectionId(2, kSecMaxVoltage), 1600},
    };
    // The changes go behind the base values because the later entry for a row has to win: a change
    // of section 1's maximum voltage to 1800 must replace the 1680 above.
    values += changes;
    applyValues(capsule, values);
    return capsule;
}

// Keeps the order of the findings, which rules() relies on when it joins their ids and compares
// them with an ordered list.
QList<ProfileFinding> findingsOf(const QList<ProfileFinding> &findings, const QString &rule)
{
    QList<ProfileFinding> list;
    for (const ProfileFinding &f : findings) {
        if (f.rule == rule)
            list << f;
    }
    return list;
}

} // namespace

// Qt Test runs the private slots as tests and first calls the slot of the same name with _data to
// fill the table. Renaming one of such a pair without the other cuts the test off from its rows.
class TestProfileCheck : public QObject
{
    Q_OBJECT

private slots:
    void cleanProfileHasNoFindings();
    void rules_data();
    void rules();
    void textsInBothLanguages();
    void jsonAndTextForms();
    void textLinesNameTheSectionOnce_data();
    void textLinesNameTheSectionOnce();
};

void TestProfileCheck::cleanProfileHasNoFindings()
{
    const QList<ProfileFinding> findings = CheckProfile(cleanProfile(), Language());
    QVERIFY2(findings.isEmpty(), qPrintable(FindingsText(findings)));
    QVERIFY(!HasWarnings(findings));
}

void TestProfileCheck::rules_data()
{
    // Each row names a change, the one rule to look at, and the section and ids its finding must
    // carry; section 0 stands for the general rows. Other rules may fire beside it without failing
    // the row, except that a row expecting C7 allows no warning.
    QTest::addColumn<RawValues>("changes");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("section"); ///< -1: the rule must not fire
    QTest::addColumn<QList<int>>("ids");

    const int maxVoltage1 = sectionId(1, kSecMaxVoltage);
    const int maxVoltage2 = sectionId(2, kSecMaxVoltage);
    const int maxVoltage3 = sectionId(3, kSecMaxVoltage);
    const int maxCurrent1 = sectionId(1, kSecMaxCurrent);
    const int count1 = sectionId(1, kSecForwardCount);
    const int count2 = sectionId(2, kSecForwardCount);
    const QList<int> none;

    // 1800 is 90 V, exactly the emergency shutdown, so the rule fires at equality; 1799 is 89.95 V
    // and passes.
    QTest::addRow("C1 at the shutdown voltage") << RawValues{{maxVoltage1, 1800}} << "C1" << 1
                                                << QList<int>{maxVoltage1, kShutdownVoltage};
    QTest::addRow("C1 just below it") << RawValues{{maxVoltage1, 1799}} << "C1" << -1 << none;
    // Section 3 is reached through a forward condition of section 2, which has none until the next
    // row sets its count to 1. The 1900 (95 V) is the same in both rows, so reachability alone
    // decides.
    QTest::addRow("C1 in a section never reached") << RawValues{{maxVoltage3, 1900}} << "C1" << -1 << none;
    QTest::addRow("C1 in a section reached") << RawValues{{count2, 1}, {maxVoltage3, 1900}} << "C1" << 3
                                             << QList<int>{maxVoltage3, kShutdownVoltage};

    // The threshold counts in 1/20 V under "charging voltage above": 1680 is 84 V, the section's limit.
    QTest::addRow("C2 threshold at the limit") << RawValues{{valueId(1, 1), 1680}} << "C2" << 1
                                               << QList<int>{valueId(1, 1), maxVoltage1};
    QTest::addRow("C2 threshold just below") << RawValues{{valueId(1, 1), 1679}} << "C2" << -1 << none;
    // Section 1 has a forward count of 1, so condition 2 is ignored although its 1700 (85 V)
    // exceeds the section's 84 V.
    QTest::addRow("C2 in a condition not in use") << RawValues{{typeId(1, 2), kCondVoltageAbove}, {valueId(1, 2), 1700}}
                                                  << "C2" << -1 << none;

    // The count goes to 2 so that condition 2 takes effect; each row then adds the threshold. 400
    // is 20 A, the section's own limit, and fires; 399 is 19.95 A and does not.
    const RawValues currentCondition{{count1, 2}, {typeId(1, 2), kCondCurrentBelow}};
    QTest::addRow("C3 threshold at the limit") << currentCondition + RawValues{{valueId(1, 2), 400}} << "C3" << 1
                                               << QList<int>{valueId(1, 2), maxCurrent1};
    QTest::addRow("C3 threshold just below") << currentCondition + RawValues{{valueId(1, 2), 399}} << "C3" << -1 << none;
    QTest::addRow("C3 in a section never reached")
        << RawValues{{typeId(3, 1), kCondCurrentBelow}, {sectionId(3, kSecForwardCount), 1}, {valueId(3, 1), 20}} << "C3"
        << -1 << none;

    QTest::addRow("C4 derating without a sensor") << RawValues{{kSensors, 0}} << "C4" << 0
                                                  << QList<int>{kSensors, kDerating};
    QTest::addRow("C4 derating of 0 reduces nothing") << RawValues{{kSensors, 0}, {kDerating, 0}} << "C4" << -1 << none;
    QTest::addRow("C4 hysteresis without a sensor") << RawValues{{kSensors, 0}, {kReduction, 1}} << "C4" << 0
                                                    << QList<int>{kSensors, kReduction};
    QTest::addRow("C4 hysteresis with sensor 3") << RawValues{{kSensors, 1}, {kReduction, 1}} << "C4" << -1 << none;
    // Derating is set to 0 to keep the general C4 finding away. It would be a second one, for
    // section 0, while rules() expects a single finding for section 1.
    QTest::addRow("C4 temperature condition without a sensor")
        << RawValues{{kSensors, 0}, {kDerating, 0}, {typeId(1, 1), kCondTemperatureRiseAbove}} << "C4" << 1
        << QList<int>{typeId(1, 1), kSensors};
    QTest::addRow("C4 temperature condition with a sensor") << RawValues{{typeId(1, 1), kCondTemperatureAbove}} << "C4"
                                                            << -1 << none;

    // Hysteresis temperatures count in half degrees: 90 is 45 °C, and 89 is 44.5 °C, the smallest
    // step below.
    QTest::addRow("C5 switch-on at switch-off") << RawValues{{kReduction, 1}, {kHysteresisOn, 90}, {kHysteresisOff, 90}}
                                                << "C5" << 0 << QList<int>{kHysteresisOn, kHysteresisOff};
    QTest::addRow("C5 switch-on half a degree below") << RawValues{{kReduction, 1}, {kHysteresisOn, 89}, {kHysteresisOff, 90}}
                                                      << "C5" << -1 << none;
    QTest::addRow("C5 under derating") << RawValues{{kHysteresisOn, 90}, {kHysteresisOff, 90}} << "C5" << -1 << none;

    QTest::addRow("C6 just below the nominal voltage") << RawValues{{maxVoltage2, 1439}} << "C6" << 2
                                                       << QList<int>{maxVoltage2, kParNominalVoltage};
    QTest::addRow("C6 at the nominal voltage") << RawValues{{maxVoltage2, 1440}} << "C6" << -1 << none;
    QTest::addRow("C6 in a section never reached") << RawValues{{count1, 0}, {maxVoltage2, 1000}} << "C6" << -1 << none;

    // The finding belongs to the section that cannot be reached, but its id is the forward count
    // of the section before it, the row that bars the way. Section 2 counts as set up because
    // cleanProfile gives it values.
    QTest::addRow("C7 set-up section after one without conditions") << RawValues{{count1, 0}} << "C7" << 2
                                                                    << QList<int>{count1};
    QTest::addRow("C7 one LED code set") << RawValues{{sectionId(3, kSecCurrentLed), 3}} << "C7" << 3
                                         << QList<int>{count2};
    QTest::addRow("C7 unused sections at their built-in values") << RawValues{} << "C7" << -1 << none;

    QTest::addRow("R1 at the editor's maximum") << RawValues{{kParNominalVoltage, 12000}} << "R1" << -1 << none;
    QTest::addRow("R1 above the editor's maximum") << RawValues{{kParNominalVoltage, 12001}} << "R1" << 0
                                                   << QList<int>{kParNominalVoltage};
    QTest::addRow("R1 below the editor's minimum") << RawValues{{kParNominalVoltage, 239}} << "R1" << 0
                                                   << QList<int>{kParNominalVoltage};
    // Raw 1501 is 75.05 A, one step over the 75 A limit. Unlike C1, the range check also covers a
    // section that is not reached, here section 6.
    QTest::addRow("R1 in a section") << RawValues{{sectionId(6, kSecMaxCurrent), 1501}} << "R1" << 6
                                     << QList<int>{sectionId(6, kSecMaxCurrent)};
    QTest::addRow("R1 hysteresis row under derating") << RawValues{{kHysteresisOn, 200}} << "R1" << -1 << none;
    // 200 and 210 are 100 °C and 105 °C, both out of range, so two R1 findings are expected. Under
    // derating, as in the row before, the 200 draws none.
    QTest::addRow("R1 hysteresis row in use") << RawValues{{kReduction, 1}, {kHysteresisOn, 200}, {kHysteresisOff, 210}}
                                              << "R1" << 0 << QList<int>{kHysteresisOn, kHysteresisOff};
}

void TestProfileCheck::rules()
{
    QFETCH(RawValues, changes);
    QFETCH(QString, rule);
    QFETCH(int, section);
    QFETCH(QList<int>, ids);

    const QList<ProfileFinding> all = CheckProfile(cleanProfile(changes), Language());
    const QList<ProfileFinding> found = findingsOf(all, rule);
    if (section < 0) {
        QVERIFY2(found.isEmpty(), qPrintable(FindingsText(found)));
        return;
    }
    // Joins the ids of the rule's findings, so one comparison serves both a finding with several
    // ids and several R1 findings with one id each.
    QList<int> foundIds;
    for (const ProfileFinding &f : found) {
        QCOMPARE(f.section, section);
        QCOMPARE(f.severity, rule == QLatin1String("C7") ? FindingSeverity::Note : FindingSeverity::Warning);
        foundIds += f.ids;
    }
    // R1 names one property per finding; the others name all theirs in one.
    QCOMPARE(found.size(), rule == QLatin1String("R1") ? ids.size() : 1);
    QCOMPARE(foundIds, ids);
    // Looks at the whole result, not just the row's rule: a C7 row also fails when its changes
    // bring a warning from another rule.
    QCOMPARE(HasWarnings(all), rule != QLatin1String("C7"));
}

void TestProfileCheck::textsInBothLanguages()
{
    // One profile that breaks every rule.
    const Capsule profile = cleanProfile({{sectionId(1, kSecMaxVoltage), 1800},
                                          {valueId(1, 1), 1800},
                                          {sectionId(1, kSecForwardCount), 2},
                                          {typeId(1, 2), kCondCurrentBelow},
                                          {valueId(1, 2), 400},
                                          {sectionId(2, kSecMaxVoltage), 1439},
                                          {sectionId(3, kSecMaxCurrent), 1600},
                                          {kSensors, 0},
                                          {kReduction, 1},
                                          {kHysteresisOn, 90},
                                          {kHysteresisOff, 90}});
    const QList<ProfileFinding> english = CheckProfile(profile, Language(Language::kEnglish));
    const QList<ProfileFinding> german = CheckProfile(profile, Language(Language::kGerman));
    QSet<QString> rules;
    for (const ProfileFinding &f : english)
        rules << f.rule;
    QCOMPARE(rules, (QSet<QString>{"C1", "C2", "C3", "C4", "C5", "C6", "C7", "R1"}));
    QCOMPARE(german.size(), english.size());
    // The lists are compared index by index, so both languages must yield the findings in the same
    // order.
    for (qsizetype i = 0; i < english.size(); ++i) {
        QCOMPARE(german[i].rule, english[i].rule);
        QVERIFY2(!english[i].text.isEmpty() && !german[i].text.isEmpty(), qPrintable(english[i].rule));
        // An identical text in both languages points to a message without a translation, and a
        // percent sign left over to a placeholder without a value.
        QVERIFY2(german[i].text != english[i].text, qPrintable(german[i].text));
        QVERIFY2(!english[i].text.contains(QLatin1Char('%')) && !german[i].text.contains(QLatin1Char('%')),
                 qPrintable(english[i].text + german[i].text));
    }
    // Values in shown units, with the language's decimal separator.
    const ProfileFinding c6 = findingsOf(english, "C6").first();
    QCOMPARE(c6.text, "Section 2: the maximum charging voltage 71.95 V is below the nominal battery voltage 72 V.");
    QVERIFY2(findingsOf(german, "C6").first().text.contains("71,95 V"), qPrintable(findingsOf(german, "C6").first().text));
    QCOMPARE(findingsOf(english, "R1").first().text,
             "Section 3: Maximum charging current [A]: the value 80 A lies outside the allowed range 0 to 75 A.");
}

void TestProfileCheck::jsonAndTextForms()
{
    const QList<ProfileFinding> findings = CheckProfile(cleanProfile({{sectionId(2, kSecMaxVoltage), 1800},
                                                                       {sectionId(1, kSecForwardCount), 0}}),
                                                        Language());
    // Section 2 is set up but never reached: a note, and its voltage is not held against the shutdown.
    QCOMPARE(FindingsText(findings),
             "C7 note: Section 2 is never reached: section 1 before it has no forward conditions.\n");
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(FindingsJson(findings), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray list = json.value("findings").toArray();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().toObject(),
             (QJsonObject{{"rule", "C7"}, {"severity", "note"}, {"section", 2}, {"ids", QJsonArray{100}},
                          {"text", "Section 2 is never reached: section 1 before it has no forward conditions."}}));
    // No findings still give a complete document with an empty list, so a reader can parse the
    // output without a special case.
    QCOMPARE(FindingsJson({}), QByteArray("{\"findings\": []}\n"));
}

void TestProfileCheck::textLinesNameTheSectionOnce_data()
{
    // One row for each shape of line: a finding on a section, one on the general rows and one on a
    // range. The text already names the section, so the line must not put it in front again; the
    // general finding carries no section.
    QTest::addColumn<RawValues>("changes");
    QTest::addColumn<QString>("line");
    QTest::addRow("section") << RawValues{{sectionId(1, kSecMaxVoltage), 1800}}
                             << "C1 warning: Section 1: the maximum charging voltage 90 V is at or above the emergency "
                                "shutdown at battery voltage 90 V. The ZLT shuts down instead of regulating.\n";
    QTest::addRow("general") << RawValues{{kReduction, 1}, {kHysteresisOn, 91}, {kHysteresisOff, 90}}
                             << QString::fromUtf8("C5 warning: Temperature hysteresis: the switch-on temperature 45.5 °C "
                                                  "is at or above the switch-off temperature 45 °C.\n");
    QTest::addRow("out of range") << RawValues{{sectionId(1, kSecMaxCurrent), 1600}}
                                  << "R1 warning: Section 1: Maximum charging current [A]: the value 80 A lies outside "
                                     "the allowed range 0 to 75 A.\n";
}

void TestProfileCheck::textLinesNameTheSectionOnce()
{
    QFETCH(RawValues, changes);
    QTEST(FindingsText(CheckProfile(cleanProfile(changes), Language(Language::kEnglish))), "line");
}

QTEST_GUILESS_MAIN(TestProfileCheck)
#include "tst_profile_check.moc"
