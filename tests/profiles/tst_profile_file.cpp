/*
 * Checks that battery and charging settings in a Capsule, written as profile text or saved as a
 * file, read back as the same rows and comment, and that damaged, oversized or special files give
 * a fixed result and report. Most tests put raw values into a Capsule, pass it through
 * FormatProfileFile or SaveProfileFile, and read the result into a fresh Capsule with
 * ReadProfileText or LoadProfileFile. The file holds raw divided by scale, and the type row of a
 * condition decides the scale of the threshold row after it, so types come before thresholds and
 * firstDifference compares both raw and scale. Expected texts and raw values are spelled out by
 * hand, so that a mistake shared by writer and reader still shows. The test class has no fields;
 * the one process-wide setting a test changes, the default locale, is put back by that test.
 */
#include "ansi_text.h"
#include "capsule.h"
#include "messages.h"
#include "profile_text.h"
#include "profile_file.h"
#include "scripted_message_box.h"
#include "value_helpers.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <utility>

using namespace kw;
using kw::test::crlf;
using kw::test::kRecognisedHead;

namespace {

/// (property id, raw value) pairs, applied in order with PutDataToCapsule.
using RawValues = QList<std::pair<int, int>>;

// Rows are addressed here by one int, while Capsule takes its high and low byte; walkIds joins the
// two again with MakeParID. The raw value is the stored integer, not the number in the file: raw
// 960 over scale 20 is written as 48.
std::int32_t rawOf(const Capsule &capsule, int id) { return capsule.GetDataFromCapsule(HiByte(id), LoByte(id)); }
// The sign of a value sits in the scale, as raw values are not negative: raw 30 over scale -100 is
// written as -0.3.
std::int16_t scaleOf(const Capsule &capsule, int id) { return capsule.GetScaleOfPar(HiByte(id), LoByte(id)); }
// Stores raw as it is, without scaling. On the type row of a condition this also sets the scale of
// the threshold row after it: type 10 gives scale 20 and type 20 gives scale 2, as
// roundTripKeepsEveryRow checks.
void put(Capsule &capsule, int id, int raw) { capsule.PutDataToCapsule(HiByte(id), LoByte(id), raw); }
void put(Capsule &capsule, const RawValues &values)
{
    // A later pair for the same id replaces an earlier one. readProfileText relies on this when it
    // puts the expected changes over the starting values.
    for (const auto &[id, raw] : values)
        put(capsule, id, raw);
}

// The sections lie 50 ids apart, and the offset is the place of a row inside its section.
// valueLineOf and roundTripKeepsEveryRow compute with the same distance of 50, so all three must
// change together.
int sectionId(int section, int offset) { return SectionBaseId(section) + offset; }
// Type row of condition k (1..5) of a section; its threshold row follows it.
int conditionTypeId(int section, int k) { return sectionId(section, kSecFirstCondition + 3 * (k - 1)); }

/// Every identifier of a full walk from Par_Root.
QList<int> walkIds(const Capsule &capsule)
{
    // GetNextPar yields the row after the one it is given, so the start row 0 has to be entered by
    // hand.
    QList<int> ids{0};
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    // The same two bytes are passed as the current row and as the result, which moves the walk on
    // by one row per call. The walk ends when the call returns false.
    while (capsule.GetNextPar(hi, lo, hi, lo))
        ids.append(MakeParID(hi, lo));
    return ids;
}

/// The first row of a full walk whose raw value or scale differs, empty when none does.
QString firstDifference(const Capsule &actual, const Capsule &expected)
{
    // The scale is compared as well because equal raw values can mean different numbers: raw 50 is
    // 2.5 over scale 20 and 50 over scale 1. The rows walked are those of expected, and the first
    // mismatch is enough to name the row in the failure text.
    for (int id : walkIds(expected)) {
        if (rawOf(actual, id) != rawOf(expected, id) || scaleOf(actual, id) != scaleOf(expected, id)) {
            return QStringLiteral("id %1 (%2): raw %3 scale %4, expected raw %5 scale %6")
                .arg(id)
                .arg(expected.GetTextOfProperty(HiByte(id), LoByte(id)))
                .arg(rawOf(actual, id))
                .arg(scaleOf(actual, id))
                .arg(rawOf(expected, id))
                .arg(scaleOf(expected, id));
        }
    }
    return {};
}


/// The lines of formatted file text, split at CR LF (the text after the last CR LF is dropped).
QList<QByteArray> fileLines(const QByteArray &file)
{
    // Splitting at LF leaves the CR at the end of each piece and one extra piece after the last
    // LF, which is empty when the text ends correctly. The chop below removes the last byte
    // without looking at it, so this helper does not prove the line ends;
    // defaultProfileIsWrittenLineForLine does that by comparing the whole text.
    QList<QByteArray> lines = file.split('\n');
    lines.removeLast();
    for (QByteArray &line : lines)
        line.chop(1);
    return lines;
}

/// The value line of the row id in formatted file text, looked up under the header of its section.
QByteArray valueLineOf(const QByteArray &file, const Capsule &capsule, int id)
{
    // The row names of a section repeat in all seven sections, so a name alone would find the one
    // in section 1. Integer division gives the section number from the id: 425 gives (425 - 50) /
    // 50 = 7, hence "[Abschnitt 7]". Ids below the first section belong to the general header.
    const QByteArray header = id < SectionBaseId(1) ? QByteArray("[Allgemeine Einstellungen]")
                                                    : "[Abschnitt " + QByteArray::number((id - 50) / 50) + "]";
    // The equals sign is part of the prefix, so a key matches only as a whole and not as the
    // beginning of a longer key.
    const QByteArray prefix = capsule.GetTextOfProperty(HiByte(id), LoByte(id)).toLatin1() + '=';
    bool inSection = false;
    for (const QByteArray &line : fileLines(file)) {
        // Each line starting with a bracket decides anew whether the search is inside the wanted
        // section, so leaving the section ends the match too. A row that is not found gives an
        // empty result, which then fails the comparison in the calling test.
        if (line.startsWith('['))
            inSection = line == header;
        else if (inSection && line.startsWith(prefix))
            return line;
    }
    return {};
}

/// The 184 lines that a capsule with the built-in defaults and no comment is written as.
QList<QByteArray> defaultProfileLines()
{
    // The text is written out by hand instead of being built from Capsule, so that a changed
    // default or row name shows up as a difference. The first block has 23 lines: the device
    // heading, the type line, two empty lines, the general header and 18 values.
    QList<QByteArray> lines = {
        "[Omvik Vovoviduzo]",
        "ZLT 519",
        "",
        "",
        "[Allgemeine Einstellungen]",
        "Batterie_Nennspannung=72",
        "Temp_Koeff_Gasungsspannung=-0.3",
        "Anz_Aktive_Temperatursensoren=100",
        "Bezugs_Temp_Spannungen=25",
        "Max_Netz_Strom=16",
        "ZLT_Betriebsart=0",
        "Ext_I_Min_Booster=6",
        "Ext_I_Max_Booster=10",
        "Temp_Reduktions_Art=0",
        "Batt_Temp_Derating=-4",
        "Temp_Derating_Null=50",
        "Batt_Hysterese_Ein=44",
        "Batt_Hysterese_Aus=45",
        "Batt_Temp_Ueber=55",
        "Batt_Spannung_Ueber=90",
        "Batt_Ladung_Mehr_Als=125",
        "Lade_Zeit_Mehr_Als=24",
        "CP_Ventilation_Bit=0",
    };
    // Each section adds 23 lines as well: two empty ones, the header, six rows and five
    // conditions, which have 14 rows because the last one has no link row after it. Together that
    // is 23 + 7 * 23 = 184. The two LED rows are filled to three digits, the other zeros are not.
    for (int n = 1; n <= 7; ++n) {
        lines += {
            "",
            "",
            "[Abschnitt " + QByteArray::number(n) + "]",
            "Anzahl_Vorwaerts_Bedingungen=0",
            "Anzahl_Rueckwaerts_Bedingungen=0",
            "Max_Lade_Strom=0",
            "Max_Lade_Spannung=0",
            "I_Status_LED=001",
            "U_Status_LED=002",
            "Typ_Vorwaerts_Bedingung_1=0",
            "Wert_Vorwaerts_Bedingung_1=0",
            "Verknuepfung_Vorwaerts_Bed_12=0",
            "Typ_Vorwaerts_Bedingung_2=0",
            "Wert_Vorwaerts_Bedingung_2=0",
            "Verknuepfung_Vorwaerts_Bed_23=0",
            "Typ_Vorwaerts_Bedingung_3=0",
            "Wert_Vorwaerts_Bedingung_3=0",
            "Verknuepfung_Vorwaerts_Bed_34=0",
            "Typ_Vorwaerts_Bedingung_4=0",
            "Wert_Vorwaerts_Bedingung_4=0",
            "Verknuepfung_Vorwaerts_Bed_45=0",
            "Typ_Vorwaerts_Bedingung_5=0",
            "Wert_Vorwaerts_Bedingung_5=0",
        };
    }
    // The last section ends without an empty line. A comment block, when there is one, brings its
    // own two empty lines.
    return lines;
}

/// A capsule whose values differ from the defaults in fractions, signs, extremes and condition types.
Capsule capsuleWithChangedValues()
{
    // Shared by several tests as a capsule that cannot be mistaken for a default one. The raw
    // values are chosen so that a lost fraction, sign or scale would change the text or the value
    // read back.
    Capsule capsule;
    put(capsule, kParNominalVoltage, 960); // 48 V
    put(capsule, 21, 12345); // -123.45 %/degC
    // Raw 0 divided by a negative scale would be negative zero in floating point; the file must
    // hold plain "0", as valueFormatting checks for another row with a negative scale.
    put(capsule, 30, 0); // 0 over a negative scale
    put(capsule, kParTempSensors, 11);
    put(capsule, 35, 65535);
    // This row is stored in minutes and written in hours, so raw 1 is 1/60, which has no finite
    // decimal form. The written digits must be close enough to round back to 1 when they are
    // multiplied by 60.
    put(capsule, 38, 1); // one minute, shown in hours
    put(capsule, kParVentilationBit, 1);
    put(capsule, sectionId(2, kSecMaxCurrent), 333); // 16.65 A
    put(capsule, sectionId(4, kSecCurrentLed), 120);
    put(capsule, sectionId(7, kSecVoltageLed), 0);
    // The type is put before the threshold. Type 30 gives the threshold scale 20, so raw 50 means
    // 2.5; type 20 further down gives scale 2, so raw 7 means 3.5.
    put(capsule, conditionTypeId(1, 1), 30);
    put(capsule, conditionTypeId(1, 1) + 1, 50); // 2.5 A
    put(capsule, conditionTypeId(3, 2), 20);
    put(capsule, conditionTypeId(3, 2) + 1, 7); // 3.5 degC
    put(capsule, conditionTypeId(7, 5), 10);
    put(capsule, conditionTypeId(7, 5) + 1, 65535);
    return capsule;
}

} // namespace

// Qt Test runs the private slots. A slot whose name ends in _data fills a table first, and the
// slot of the same name then runs once for each row and takes the columns with QFETCH. The column
// names and types in the two must agree, otherwise the fetch fails at run time.
class TestProfileFile : public QObject
{
    Q_OBJECT

private slots:
    void defaultProfileIsWrittenLineForLine();
    void valueFormatting_data();
    void valueFormatting();
    void scaleZeroWritesTheRawValue();
    void deviceLine_data();
    void deviceLine();
    void fileDoesNotFollowDefaultLocale_data();
    void fileDoesNotFollowDefaultLocale();
    void commentSurvivesSaveAndLoad();
    void commentWithoutLineBreakGrowsByOneEmptyLineOnly();
    void commentsAtTheLimitAreSavedAgain_data();
    void commentsAtTheLimitAreSavedAgain();
    void commentLinesThatWouldNotComeBack_data();
    void commentLinesThatWouldNotComeBack();
    void roundTripKeepsEveryRow();
    void readProfileText_data();
    void readProfileText();
    void onlyFirst1200LinesAreRead_data();
    void onlyFirst1200LinesAreRead();
    void loadingMissingFileChangesNothing();

    // Bad input
    void readingReport_data();
    void readingReport();
    void lineEndsAndNotes_data();
    void lineEndsAndNotes();
    void onlyRegularFilesUpTo1MiBAreRead_data();
    void onlyRegularFilesUpTo1MiBAreRead();
    void commentMustFitTheLinesThatAreRead_data();
    void commentMustFitTheLinesThatAreRead();
    void windows1252();
};

void TestProfileFile::defaultProfileIsWrittenLineForLine()
{
    // A new Capsule holds the built-in defaults, and the empty comment text means that no comment
    // block is written.
    const Capsule capsule;
    const QByteArray file = FormatProfileFile(capsule, QString());

    const QList<QByteArray> expected = defaultProfileLines();
    // Guards the table itself, whose length other expectations rest on:
    // commentMustFitTheLinesThatAreRead_data subtracts these 184 lines from the 1200 that are
    // read.
    QCOMPARE(expected.size(), 184);
    const QList<QByteArray> actual = fileLines(file);
    // The lines both lists have are compared before the lengths, so a missing or extra line is
    // reported with its number and text at the first place that shifted, not just as two different
    // counts.
    for (int i = 0; i < qMin(actual.size(), expected.size()); ++i)
        QVERIFY2(actual[i] == expected[i], qPrintable(QStringLiteral("line %1: \"%2\", expected \"%3\"")
                                                          .arg(i + 1)
                                                          .arg(QString::fromLatin1(actual[i]), QString::fromLatin1(expected[i]))));
    QCOMPARE(actual.size(), expected.size());
    // Every line, the last one too, ends with CR LF; nothing follows it and no bare CR or LF appears.
    QCOMPARE(file, crlf(expected));
}

void TestProfileFile::valueFormatting_data()
{
    // Each row gives a raw value and the text it must turn into, which is raw divided by the scale
    // of the row: 30 / -100 = -0.3, 333 / 20 = 16.65, 65535 / 20 = 3276.75.
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("conditionType"); // set on the type row before id, 0 for none
    QTest::addColumn<int>("raw");
    QTest::addColumn<QByteArray>("line"); // empty: any form that reads back

    QTest::addRow("negative scale") << 21 << 0 << 30 << QByteArray("Temp_Koeff_Gasungsspannung=-0.3");
    QTest::addRow("zero over negative scale") << 21 << 0 << 0 << QByteArray("Temp_Koeff_Gasungsspannung=0");
    QTest::addRow("negative scale, hundredths") << 30 << 0 << 12345 << QByteArray("Batt_Temp_Derating=-123.45");
    QTest::addRow("half degrees") << 23 << 0 << 1 << QByteArray("Bezugs_Temp_Spannungen=0.5");
    QTest::addRow("largest raw, scale 20") << 20 << 0 << 65535 << QByteArray("Batterie_Nennspannung=3276.75");
    QTest::addRow("largest raw, scale 1") << 37 << 0 << 65535 << QByteArray("Batt_Ladung_Mehr_Als=65535");
    QTest::addRow("sensor digits zero-filled") << 22 << 0 << 1 << QByteArray("Anz_Aktive_Temperatursensoren=001");
    // Three digits are the least, not the most: 1 is filled up to "001", but 65535 keeps its five
    // digits.
    QTest::addRow("sensor digits beyond three") << 22 << 0 << 65535 << QByteArray("Anz_Aktive_Temperatursensoren=65535");
    QTest::addRow("current LED zero") << sectionId(3, kSecCurrentLed) << 0 << 0 << QByteArray("I_Status_LED=000");
    QTest::addRow("voltage LED two digits") << sectionId(7, kSecVoltageLed) << 0 << 21 << QByteArray("U_Status_LED=021");
    QTest::addRow("fraction of an ampere") << sectionId(2, kSecMaxCurrent) << 0 << 333 << QByteArray("Max_Lade_Strom=16.65");
    // 1/60 cannot be written exactly, so the text is left open. The test then checks only which
    // characters occur and that the value reads back as 1.
    QTest::addRow("one minute in hours") << 38 << 0 << 1 << QByteArray();
    QTest::addRow("threshold, current type") << conditionTypeId(1, 1) + 1 << 30 << 50 << QByteArray("Wert_Vorwaerts_Bedingung_1=2.5");
    QTest::addRow("threshold, temperature type") << conditionTypeId(5, 3) + 1 << 20 << 7 << QByteArray("Wert_Vorwaerts_Bedingung_3=3.5");
    // A type code without a scale of its own leaves the threshold at scale 1, so raw 7 is written
    // as "7", where type 20 would give "3.5".
    QTest::addRow("threshold, unknown type") << conditionTypeId(6, 4) + 1 << 999 << 7 << QByteArray("Wert_Vorwaerts_Bedingung_4=7");
}

void TestProfileFile::valueFormatting()
{
    QFETCH(int, id);
    QFETCH(int, conditionType);
    QFETCH(int, raw);
    QFETCH(QByteArray, line);

    Capsule capsule;
    // The type row lies directly before its threshold row, hence id - 1. It is set first because
    // it decides the scale over which the value is then written. 0 marks the rows that are not
    // thresholds.
    if (conditionType != 0)
        put(capsule, id - 1, conditionType);
    put(capsule, id, raw);
    const QByteArray file = FormatProfileFile(capsule, QString());

    const QByteArray written = valueLineOf(file, capsule, id);
    if (!line.isEmpty()) {
        QCOMPARE(written, line);
    } else {
        // When no line was found, written is empty and so is value, which fails the check below.
        // Otherwise this is the text after the equals sign, and the loop accepts only digits, a
        // point, signs and an exponent, which rules out a decimal comma, "inf" and "nan".
        const QByteArray value = written.mid(written.indexOf('=') + 1);
        QVERIFY2(!value.isEmpty(), written.constData());
        for (char c : value)
            QVERIFY2((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == '+', written.constData());
    }

    // Reading starts from a default capsule, whose thresholds do not have the changed scale yet.
    // The scale check at the end therefore shows that the type line in the file restored it.
    Capsule loaded;
    QString comment;
    // The result of reading is a 16-bit integer, and QCOMPARE wants both operands to be of one
    // type, so both sides are converted to int here and in the other tests.
    QCOMPARE(int(ReadProfileText(loaded, comment, file)), int(kProfileRecognised));
    QCOMPARE(rawOf(loaded, id), raw);
    QCOMPARE(scaleOf(loaded, id), scaleOf(capsule, id));
}

void TestProfileFile::scaleZeroWritesTheRawValue()
{
    // No row has scale 0; should one get it, the file holds its raw value, never "inf" or "nan".
    Capsule capsule;
    // Over its usual scale of 20, raw 320 would be written as 16. With scale 0 there is nothing to
    // divide by, so 320 itself must appear.
    put(capsule, kParMaxMainsCurrent, 320);
    capsule.PutScaleToPar(HiByte(kParMaxMainsCurrent), LoByte(kParMaxMainsCurrent), 0);
    const QByteArray file = FormatProfileFile(capsule, QString());
    QCOMPARE(valueLineOf(file, capsule, kParMaxMainsCurrent), QByteArray("Max_Netz_Strom=320"));
}

void TestProfileFile::deviceLine_data()
{
    // The type number is added to 510 for the second line of the file: 9 gives 519 and 26 gives
    // 536. From 27 on, the digits are replaced by "xx".
    QTest::addColumn<int>("typeDigit");
    QTest::addColumn<QByteArray>("line");

    QTest::addRow("placeholder") << 9 << QByteArray("ZLT 519");
    QTest::addRow("zero") << 0 << QByteArray("ZLT 510");
    QTest::addRow("largest named type") << 26 << QByteArray("ZLT 536");
    QTest::addRow("first unnamed type") << 27 << QByteArray("ZLT 5xx");
    // 256 is 0x100 and its low byte is 0, so the line is the same as for type 0.
    QTest::addRow("only the low byte counts") << 256 << QByteArray("ZLT 510");
}

void TestProfileFile::deviceLine()
{
    QFETCH(int, typeDigit);
    QFETCH(QByteArray, line);

    Capsule capsule;
    put(capsule, kParTypeLastDigit, typeDigit);
    const QList<QByteArray> lines = fileLines(FormatProfileFile(capsule, QString()));
    // The next line reads element 1, which must exist. A failed QVERIFY returns from the test
    // before the access.
    QVERIFY(lines.size() > 2);
    QCOMPARE(lines[1], line);
    // The identity rows themselves are never written.
    for (const QByteArray &l : lines)
        QVERIFY2(!l.startsWith("ZLT_Typ_Last_Digit") && !l.startsWith("Par_Root"), l.constData());
}

void TestProfileFile::fileDoesNotFollowDefaultLocale_data()
{
    QTest::addColumn<QLocale>("locale");

    // German uses a comma as the decimal sign and a point between thousands, so a writer that
    // followed the locale would turn 3276.75 into a text with a comma in it.
    QTest::addRow("German, Germany") << QLocale(QLocale::German, QLocale::Germany);
    // Swedish writes negative numbers with U+2212 and groups thousands with a blank.
    QTest::addRow("Swedish, Sweden") << QLocale(QLocale::Swedish, QLocale::Sweden);
}

void TestProfileFile::fileDoesNotFollowDefaultLocale()
{
    QFETCH(QLocale, locale);

    const Capsule capsule = capsuleWithChangedValues();
    // The reference text is written before the default locale changes. After the change the same
    // capsule must give the same bytes.
    const QByteArray neutral = FormatProfileFile(capsule, QStringLiteral("Kommentar"));

    // A default-constructed QLocale takes the default of that moment, so it has to be created
    // before setDefault to be the one to go back to.
    const QLocale previous;
    QLocale::setDefault(locale);
    // QCOMPARE and QVERIFY leave the function when they fail. The guard runs on that way out too;
    // without it the locale would stay set for the tests that follow in this process.
    const auto restore = qScopeGuard([&previous] { QLocale::setDefault(previous); });

    const QByteArray file = FormatProfileFile(capsule, QStringLiteral("Kommentar"));
    QCOMPARE(file, neutral);
    QCOMPARE(valueLineOf(file, capsule, 21), QByteArray("Temp_Koeff_Gasungsspannung=-123.45"));
    // A value above 1000 is included because a locale may also put a separator between the
    // thousands, which would break the number even where the decimal sign is right.
    QCOMPARE(valueLineOf(file, capsule, 35), QByteArray("Batt_Spannung_Ueber=3276.75"));
    QCOMPARE(valueLineOf(file, capsule, sectionId(2, kSecMaxCurrent)), QByteArray("Max_Lade_Strom=16.65"));

    // Reading does not follow the locale either.
    Capsule loaded;
    QString comment;
    QCOMPARE(int(ReadProfileText(loaded, comment, file)), int(kProfileRecognised));
    const QString difference = firstDifference(loaded, capsule);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestProfileFile::commentSurvivesSaveAndLoad()
{
    // The text holds characters that take different bytes in Windows-1252 and UTF-8: the u umlaut
    // is 0xFC, the dash 0x96 and the euro sign 0x80. It has no line end after its last line.
    const QString text = QStringLiteral("Prüfung für Lüfter – 5 €\r\nzweite Zeile");
    const Capsule capsule;

    // The comment block closes the file; the text is stored in Windows-1252.
    const QByteArray file = FormatProfileFile(capsule, text);
    // The literals are cut after \xFC where an "f" follows, because a hex escape takes in every
    // hex digit after it and would otherwise swallow that letter.
    QCOMPARE(file, FormatProfileFile(capsule, QString())
                       + crlf({"", "", "[Start Kommentar]", "Pr\xFC" "fung f\xFCr L\xFC" "fter \x96 5 \x80", "zweite Zeile",
                               "[Ende Kommentar]"}));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kommentar.pfl"));
    test::RecordingMessages messages;
    QVERIFY(SaveProfileFile(capsule, text, path, messages));
    QVERIFY(messages.reported.isEmpty());

    // The reader appends to what the comment already holds, each line with CR LF.
    Capsule loaded;
    // The text already there shows that reading appends and does not replace. A caller that wants
    // only the comment of the file must pass an empty string.
    QString comment = QStringLiteral("vorher\r\n");
    QCOMPARE(int(LoadProfileFile(loaded, comment, path)), int(kProfileRecognised));
    QCOMPARE(comment, QStringLiteral("vorher\r\n") + text + QStringLiteral("\r\n"));
}

void TestProfileFile::commentWithoutLineBreakGrowsByOneEmptyLineOnly()
{
    const Capsule capsule;
    const QByteArray first = FormatProfileFile(capsule, QStringLiteral("abc"));
    QCOMPARE(first, FormatProfileFile(capsule, QString()) + crlf({"", "", "[Start Kommentar]", "abc", "[Ende Kommentar]"}));

    Capsule loaded;
    QString comment;
    QCOMPARE(int(ReadProfileText(loaded, comment, first)), int(kProfileRecognised));
    // The reader ends each comment line with CR LF, so the text has grown by a line end that the
    // typed comment did not have.
    QCOMPARE(comment, QStringLiteral("abc\r\n"));

    // Saved again, "abc" with a line end is taken as two lines, the second one empty, and that
    // empty line is written. The reader drops empty comment lines, so the text is again "abc" with
    // one line end and grows no further.
    const QByteArray second = FormatProfileFile(loaded, comment);
    QVERIFY(second.endsWith(crlf({"[Start Kommentar]", "abc", "", "[Ende Kommentar]"})));

    QString again;
    QCOMPARE(int(ReadProfileText(loaded, again, second)), int(kProfileRecognised));
    QCOMPARE(again, QStringLiteral("abc\r\n"));
}

void TestProfileFile::commentsAtTheLimitAreSavedAgain_data()
{
    QTest::addColumn<QString>("comment");
    // The limit is asked for instead of written as a number, so these rows stay at the edge if the
    // number of profile lines changes. commentMustFitTheLinesThatAreRead checks the number itself.
    const int most = ProfileCommentLinesThatFit(Capsule());
    QStringList lines;
    for (int i = 1; i <= most; ++i)
        lines << QStringLiteral("Zeile %1").arg(i);
    QTest::addRow("the most lines, no last line end") << lines.join("\r\n");
    QTest::addRow("the most lines and a last line end") << lines.join("\r\n") + "\r\n";
    QTest::addRow("the most lines, LF only") << lines.join("\n");
    // Ten lines fewer plus ten empty ones, inserted at 0, 50 and so on up to 450, make up the full
    // count again. The first empty line stands before any text.
    QStringList gaps = lines.mid(0, most - 10);
    for (int i = 0; i < 10; ++i)
        gaps.insert(i * 50, QString());
    QTest::addRow("empty lines among them") << gaps.join("\r\n");
    QTest::addRow("a few lines") << QStringLiteral("Prüfung\r\nLadegerät 3\r\n");
}

void TestProfileFile::commentsAtTheLimitAreSavedAgain()
{
    // Saved, loaded, saved, loaded, saved: as the window's Ctrl+S after a reopen does.
    QFETCH(QString, comment);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Notes the code of each message in every round and answers OK. One object serves all three
    // rounds, so the check after the loop covers them together.
    class Refusals : public MessageSink
    {
    public:
        int ShowMessageByCode(int code, const QString &, const QString & = {}) override
        {
            codes << code;
            return kAnswerOk;
        }
        QList<int> codes;
    } messages;
    const Capsule capsule;
    QString current = comment;
    QList<QByteArray> files;
    // Each round saves the comment that the round before read back, and the capsule stays the
    // same. The files are kept to be compared with each other afterwards.
    for (int round = 0; round < 3; ++round) {
        const QString path = dir.filePath(QStringLiteral("round%1.pfl").arg(round));
        QVERIFY2(SaveProfileFile(capsule, current, path, messages), qPrintable(QStringLiteral("round %1").arg(round)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        files << file.readAll();
        Capsule loaded;
        QString read;
        ProfileReadReport report;
        QCOMPARE(int(LoadProfileFile(loaded, read, path, &report)), int(kProfileRecognised));
        // A recognised file may still have been cut short, since the headers come first. The
        // report shows whether the reading got to the end.
        QVERIFY(!report.stopped());
        current = read;
    }
    QCOMPARE(messages.codes, QList<int>{});
    // The first file may differ from the second, because empty lines vanish and a line end is
    // added on the first reading. From the second file on, nothing may change any more.
    QCOMPARE(files.at(2), files.at(1));
    // Every line typed comes back, in order; only empty lines go.
    QStringList typed = comment.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Empty lines are taken out of both lists, as the reader drops them and as the text read back
    // ends with a line end, which leaves an empty last piece after the split.
    typed.removeAll(QString());
    QStringList back = current.split(QStringLiteral("\r\n"));
    back.removeAll(QString());
    QCOMPARE(back, typed);
}

namespace {

/// Puts "alt" into file, which a failed save must leave as it is.
bool writeOldFile(QFile &file)
{
    // Counts as written only when all three bytes went out. The file is closed in either case, so
    // that the caller can open the same QFile again for reading.
    const bool written = file.open(QIODevice::WriteOnly) && file.write("alt") == 3;
    file.close();
    return written;
}

/// The findings as "line:problem[:detail]", one per finding, in order.
QStringList findingNames(const QList<CommentLineFinding> &findings)
{
    // Indexed with the numeric value of CommentLineProblem, so the order of the names must follow
    // the order of that enum, and a new problem needs a name here.
    static const char *const names[] = {"empty", "header", "ends", "value", "lost", "stops", "unencodable", "beyond"};
    QStringList out;
    for (const CommentLineFinding &f : findings) {
        // A finding over several lines is shown as a range, such as "2-4:empty"; a single line is
        // shown as "6:empty".
        QString name = QString::number(f.line) + (f.lastLine > f.line ? QStringLiteral("-%1").arg(f.lastLine) : QString())
                       + u':' + QLatin1String(names[int(f.problem)]);
        if (!f.detail.isEmpty())
            name += u':' + f.detail;
        out << name;
    }
    return out;
}

} // namespace

void TestProfileFile::commentLinesThatWouldNotComeBack_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("findings");
    QTest::addColumn<bool>("saved");

    QTest::addRow("plain lines") << QStringLiteral("Kunde: Meier\r\n  eingerückt\r\nx=[1]") << QStringList() << true;
    QTest::addRow("[ later in the line, tab before [") << QStringLiteral("a [b]\n\t[c]") << QStringList() << true;
    // The line end after "b" does not count as an empty line, so a comment that was read from a
    // file, and therefore ends this way, gives no note.
    QTest::addRow("LF and a trailing line end") << QStringLiteral("a\nb\n") << QStringList() << true;
    QTest::addRow("empty line: only a note") << QStringLiteral("a\r\n\r\nb") << QStringList{"2:empty"} << true;
    QTest::addRow("empty lines in a row: one note") << QStringLiteral("a\n\n\r\r\nb\n\nc") << QStringList{"2-4:empty", "6:empty"}
                                                    << true;
    QTest::addRow("a header") << QStringLiteral("a\r\n[Abschnitt 2]\r\nb") << QStringList{"2:header"} << false;
    QTest::addRow("a header after blanks") << QStringLiteral("   [Notiz]") << QStringList{"1:header"} << false;
    QTest::addRow("start inside the comment") << QStringLiteral("[Start Kommentar]") << QStringList{"1:header"} << false;
    QTest::addRow("end of the comment, last line") << QStringLiteral("a\r\n[Ende Kommentar]") << QStringList{"2:ends"} << false;
    // The comment follows section 7 in the file, so after an early end the lines are read as rows
    // of that section. Max_Lade_Strom exists there and would be overwritten, while
    // Batterie_Nennspannung is a general row, matches nothing and is simply lost.
    QTest::addRow("end, then a value and text")
        << QStringLiteral("[ende kommentar]\r\nMax_Lade_Strom=5\r\nnur Text\r\nBatterie_Nennspannung=48")
        << QStringList{"1:ends", "2:value:Max_Lade_Strom", "3-4:lost"} << false;
    // Section 0 leads back to the general rows, so here Batterie_Nennspannung would be taken as a
    // value, unlike in the row above.
    QTest::addRow("a section header after the end changes where values go")
        << QStringLiteral("[Ende Kommentar]\r\n[Abschnitt 0]\r\nBatterie_Nennspannung=48")
        << QStringList{"1:ends", "2:header", "3:value:Batterie_Nennspannung"} << false;
    // With blanks in front, the line does not end the comment. The header line is lost, and the
    // value line after it stays plain comment text and is not reported.
    QTest::addRow("blanks before the end: only a lost header") << QStringLiteral("  [Ende Kommentar]\r\nMax_Lade_Strom=5")
                                                               << QStringList{"1:header"} << false;
    // The end is recognised by less than the full header, so this line ends the comment too. After
    // the stop nothing more is read, so the remaining lines are lost whatever they hold, an empty
    // line and a header among them.
    QTest::addRow("a known key without = stops the reading")
        << QStringLiteral("[Ende des Kommentars\r\nMax_Lade_Strom\r\nx\r\n\r\n[y]")
        << QStringList{"1:ends", "2:stops", "3-5:lost"} << false;
    QTest::addRow("the comment starts again") << QStringLiteral("[Ende Kommentar]\r\nx\r\n[Start Kommentar]\r\ny")
                                              << QStringList{"1:ends", "2:lost", "3:header"} << false;
    // Each missing character is named once per line, even when it occurs twice, and with its full
    // code point when it takes two UTF-16 units.
    QTest::addRow("characters Windows-1252 lacks")
        << QStringLiteral("Prüfung – 5 € ok\r\nStern ★ und ✓, noch ein ★\r\nEmoji 🔋")
        << QStringList{QStringLiteral("2:unencodable:★ (U+2605), ✓ (U+2713)"), QStringLiteral("3:unencodable:🔋 (U+1F50B)")}
        << false;
    QTest::addRow("a line lost anyway is not named for its characters")
        << QStringLiteral("[Ende Kommentar]\r\n★\r\n[★]") << QStringList{"1:ends", "2:lost", "3:header"} << false;
    QTest::addRow("a lone surrogate") << QString(QChar(0xD800)) << QStringList{"1:unencodable:(U+D800)"} << false;
    QStringList tooMany;
    for (int i = 1; i <= 1015; ++i)
        tooMany << QStringLiteral("Zeile %1").arg(i);
    QTest::addRow("more lines than fit") << tooMany.join(u'\n') << QStringList{"1013:beyond"} << false;
}

void TestProfileFile::commentLinesThatWouldNotComeBack()
{
    QFETCH(QString, comment);
    QFETCH(QStringList, findings);
    QFETCH(bool, saved);

    const QList<CommentLineFinding> found = CommentLineFindings(comment);
    // Must hold before the checks below, which take the first finding of a refused comment without
    // asking whether there is one.
    QCOMPARE(findingNames(found), findings);

    // The save refuses exactly the comments that would not come back; the file stays as it was.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kommentar.pfl"));
    QFile old(path);
    QVERIFY(writeOldFile(old));
    const Capsule capsule = capsuleWithChangedValues();
    test::RecordingMessages messages;
    QCOMPARE(SaveProfileFile(capsule, comment, path, messages), saved);
    if (!saved) {
        QCOMPARE(messages.reported.size(), 1);
        // Too many lines and lines that would change on reading have different messages. The first
        // tells how many lines fit, the second names a line.
        if (found.first().problem == CommentLineProblem::BeyondLastLine) {
            QCOMPARE(messages.reported[0].code, int(kMsgCommentTooLong));
        } else {
            QCOMPARE(messages.reported[0].code, int(kMsgCommentNotKept));
            // The message names the first line that stops the save.
            const auto first = std::find_if(found.begin(), found.end(), StopsSave);
            QVERIFY(messages.reported[0].text.startsWith(QStringLiteral("Line %1 (").arg(first->line)));
        }
        // The refusal must come before the target is touched: the three old bytes have to be there
        // still.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("alt"));
        return;
    }
    // What was saved comes back line for line; only empty lines are gone.
    Capsule loaded;
    QString readBack;
    QCOMPARE(int(LoadProfileFile(loaded, readBack, path)), int(kProfileRecognised));
    QCOMPARE(firstDifference(loaded, capsule), QString());
    QStringList expected = comment.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    expected.removeAll(QString());
    // The reader ends each line with CR LF, whichever line ends were typed, so the expected text
    // is joined anew instead of being taken from the input.
    QCOMPARE(readBack, expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void TestProfileFile::roundTripKeepsEveryRow()
{
    // Every profile row gets a value of its own; the condition types cycle through codes of every scale,
    // one unknown code and 0, so the thresholds are written over scales 1, 2 and 20.
    const QList<int> types = {10, 11, 20, 21, 30, 41, 51, 52, 61, 62, 999, 0};
    const QList<int> raws = {1, 65535, 333, 7, 59, 61, 12345, 65534, 99, 1001, 50, 3};
    Capsule capsule;
    int typeRows = 0;
    int otherRows = 0;
    // The walk goes upwards, so each type row is set before its threshold row. The list of ids is
    // built before the first value is put.
    for (int id : walkIds(capsule)) {
        // The rows before the nominal voltage are the identity rows. They are not written as value
        // lines, as deviceLine checks, so they keep their defaults here.
        if (id < kParNominalVoltage)
            continue;
        // Place of the row within its section, the same in all sections because they are 50 ids
        // apart. For general rows the number has no meaning, so the next line tests the id first.
        const int offset = (id - SectionBaseId(1)) % 50;
        // From the first condition on, the rows come in threes: type, threshold, link. The type of
        // condition 2 lies 3 after the first one, and 3 % 3 = 0; its threshold lies 4 after it,
        // and 4 % 3 = 1.
        if (id >= SectionBaseId(1) && offset >= kSecFirstCondition && (offset - kSecFirstCondition) % 3 == 0)
            put(capsule, id, types[typeRows++ % types.size()]);
        else
            put(capsule, id, raws[otherRows++ % raws.size()]);
    }
    // Confirms that the cycle went as planned: condition 1 got type 10 and with it scale 20,
    // condition 3 got type 20 and with it scale 2.
    QCOMPARE(scaleOf(capsule, conditionTypeId(1, 1) + 1), 20);
    QCOMPARE(scaleOf(capsule, conditionTypeId(1, 3) + 1), 2);

    const QString text = QStringLiteral("Ladekennlinie für 48 V\r\n\r\nGeändert: Abschnitt 3");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("rund.pfl"));
    test::RecordingMessages messages;
    QVERIFY(SaveProfileFile(capsule, text, path, messages));
    QVERIFY(messages.reported.isEmpty());

    Capsule loaded;
    QString comment;
    QCOMPARE(int(LoadProfileFile(loaded, comment, path)), int(kProfileRecognised));
    const QString difference = firstDifference(loaded, capsule);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Empty comment lines are not read back.
    QCOMPARE(comment, QStringLiteral("Ladekennlinie für 48 V\r\nGeändert: Abschnitt 3\r\n"));
}

/// Sections of three conditions each and no CP_Ventilation_Bit line, with the values they set.
std::pair<QByteArray, RawValues> threeConditionFile()
{
    // The rows that equal the built-in defaults, such as Ext_I_Min_Booster=6, stand in the file
    // but not in the list of values, since reading them changes nothing.
    QByteArray file = kRecognisedHead
                      + crlf({"Batterie_Nennspannung=48", "Temp_Koeff_Gasungsspannung=-0.25", "Anz_Aktive_Temperatursensoren=110",
                              "Bezugs_Temp_Spannungen=20", "Max_Netz_Strom=10", "ZLT_Betriebsart=1", "Ext_I_Min_Booster=6",
                              "Ext_I_Max_Booster=10", "Temp_Reduktions_Art=0", "Batt_Temp_Derating=-4", "Temp_Derating_Null=50",
                              "Batt_Hysterese_Ein=44", "Batt_Hysterese_Aus=45", "Batt_Temp_Ueber=55", "Batt_Spannung_Ueber=60",
                              "Batt_Ladung_Mehr_Als=125", "Lade_Zeit_Mehr_Als=12"});
    // Raw values are the numbers in the file times the scale: 48 * 20 = 960, -0.25 * -100 = 25, 20
    // * 2 = 40, and 12 hours * 60 = 720.
    RawValues values = {{20, 960}, {21, 25}, {22, 110}, {23, 40}, {25, 200}, {26, 1}, {35, 1200}, {38, 720}};
    // The current and the third threshold depend on n, so values that landed in the wrong section
    // would be noticed. For n = 7 the current is 7 * 20 = 140 and the threshold is 67 over scale
    // 1.
    for (int n = 1; n <= 7; ++n) {
        file += crlf({"", "", "[Abschnitt " + QByteArray::number(n) + "]", "Anzahl_Vorwaerts_Bedingungen=3",
                      "Anzahl_Rueckwaerts_Bedingungen=0", "Max_Lade_Strom=" + QByteArray::number(n), "Max_Lade_Spannung=80",
                      "I_Status_LED=010", "U_Status_LED=020", "Typ_Vorwaerts_Bedingung_1=10", "Wert_Vorwaerts_Bedingung_1=80",
                      "Verknuepfung_Vorwaerts_Bed_12=1", "Typ_Vorwaerts_Bedingung_2=20", "Wert_Vorwaerts_Bedingung_2=45",
                      "Verknuepfung_Vorwaerts_Bed_23=1", "Typ_Vorwaerts_Bedingung_3=41",
                      "Wert_Vorwaerts_Bedingung_3=" + QByteArray::number(60 + n)});
        values += {{sectionId(n, kSecForwardCount), 3}, {sectionId(n, kSecMaxCurrent), 20 * n},
                   {sectionId(n, kSecMaxVoltage), 1600}, {sectionId(n, kSecCurrentLed), 10},
                   {sectionId(n, kSecVoltageLed), 20}, {conditionTypeId(n, 1), 10}, {conditionTypeId(n, 1) + 1, 1600},
                   {conditionTypeId(n, 1) + 2, 1}, {conditionTypeId(n, 2), 20}, {conditionTypeId(n, 2) + 1, 90},
                   {conditionTypeId(n, 2) + 2, 1}, {conditionTypeId(n, 3), 41}, {conditionTypeId(n, 3) + 1, 60 + n}};
    }
    return {file, values};
}

void TestProfileFile::readProfileText_data()
{
    QTest::addColumn<QByteArray>("content");
    // Serves two purposes: it shows that rows the file does not mention are left alone, and it
    // gives a row a value other than its default where the expected result would otherwise equal
    // that default.
    QTest::addColumn<RawValues>("before"); // applied to a default capsule before reading
    QTest::addColumn<int>("state");
    QTest::addColumn<RawValues>("changes"); // what reading must change, nothing else may change
    QTest::addColumn<QString>("comment");

    const QByteArray head = kRecognisedHead;

    QTest::addRow("recognised file") << head + crlf({"Batterie_Nennspannung=60"}) << RawValues{} << int(kProfileRecognised)
                                     << RawValues{{20, 1200}} << QString();
    // A blank is accepted only after the equals sign. With one before it or before the key, the
    // line is not recognised and the default stays, so only the third line takes effect.
    QTest::addRow("blanks around the equals sign")
        << head + crlf({"Batterie_Nennspannung = 60", " Max_Netz_Strom=10", "Batt_Ladung_Mehr_Als= 100"}) << RawValues{}
        << int(kProfileRecognised) << RawValues{{37, 100}} << QString();
    QTest::addRow("keys are case-sensitive") << head + crlf({"batterie_nennspannung=60", "BATTERIE_NENNSPANNUNG=60"})
                                             << RawValues{} << int(kProfileRecognised) << RawValues{} << QString();
    QTest::addRow("headers are not case-sensitive")
        << crlf({"[OMVIK VOVOVIDUZO]", "[allgemeine einstellungen]", "[abschnitt 2]", "Max_Lade_Strom=5"}) << RawValues{}
        << int(kProfileRecognised) << RawValues{{sectionId(2, kSecMaxCurrent), 100}} << QString();
    QTest::addRow("no maker header, values applied")
        << crlf({"[Allgemeine Einstellungen]", "Batterie_Nennspannung=60"}) << RawValues{} << int(kProfileNoMakerHeader)
        << RawValues{{20, 1200}} << QString();
    // The result tells which headers were found, in order, but it does not hold back the values:
    // they are applied even when the file is not recognised.
    QTest::addRow("maker header without general header")
        << crlf({"[Omvik Vovoviduzo]", "ZLT 519", "Batterie_Nennspannung=60"}) << RawValues{}
        << int(kProfileNoGeneralSection) << RawValues{{20, 1200}} << QString();
    // The general header counts only once the maker header has been seen. In the reverse order the
    // result is the same as if it were absent.
    QTest::addRow("general header before maker header")
        << crlf({"[Allgemeine Einstellungen]", "[Omvik Vovoviduzo]"}) << RawValues{} << int(kProfileNoGeneralSection)
        << RawValues{} << QString();
    QTest::addRow("section rows under their section")
        << head + crlf({"[Abschnitt 3]", "Max_Lade_Strom=5", "Anzahl_Vorwaerts_Bedingungen=2"}) << RawValues{}
        << int(kProfileRecognised) << RawValues{{sectionId(3, kSecMaxCurrent), 100}, {sectionId(3, kSecForwardCount), 2}}
        << QString();
    QTest::addRow("section rows under the general header")
        << head + crlf({"Max_Lade_Strom=5", "Anzahl_Vorwaerts_Bedingungen=2", "Typ_Vorwaerts_Bedingung_1=30"}) << RawValues{}
        << int(kProfileRecognised) << RawValues{} << QString();
    QTest::addRow("last row of section 7") << head + crlf({"[Abschnitt 7] Nachladen", "Wert_Vorwaerts_Bedingung_5=7"})
                                           << RawValues{} << int(kProfileRecognised) << RawValues{{425, 7}} << QString();
    QTest::addRow("general row under a section")
        << head + crlf({"[Abschnitt 1]", "Batterie_Nennspannung=60"}) << RawValues{} << int(kProfileRecognised)
        << RawValues{} << QString();
    QTest::addRow("identity rows under the general header")
        << head + crlf({"ZLT_Typ_Last_Digit=5", "Par_Root=3"}) << RawValues{} << int(kProfileRecognised)
        << RawValues{{kParTypeLastDigit, 5}, {kParRoot, 3}} << QString();
    // Numbers without a section do not fall back to the general rows. Until the next valid header,
    // both section rows and general rows match nothing.
    QTest::addRow("sections outside 1 to 7 match nothing")
        << head + crlf({"[Abschnitt 9]", "Max_Lade_Strom=5", "Batterie_Nennspannung=60", "[Abschnitt 8]", "Max_Lade_Strom=5",
                        "[Abschnitt -1]", "Batterie_Nennspannung=60", "Max_Lade_Strom=5"})
        << RawValues{}
        << int(kProfileRecognised) << RawValues{} << QString();
    QTest::addRow("section 0 is general again")
        << head + crlf({"[Abschnitt 2]", "[Abschnitt 0]", "Max_Lade_Strom=5", "Batterie_Nennspannung=60"}) << RawValues{}
        << int(kProfileRecognised) << RawValues{{20, 1200}} << QString();
    QTest::addRow("type before threshold sets its scale")
        << head + crlf({"[Abschnitt 1]", "Typ_Vorwaerts_Bedingung_1=30", "Wert_Vorwaerts_Bedingung_1=2.5"}) << RawValues{}
        << int(kProfileRecognised) << RawValues{{conditionTypeId(1, 1), 30}, {conditionTypeId(1, 1) + 1, 50}} << QString();
    // At this point the threshold still has scale 1, so 2.5 rounds to raw 2. The type then changes
    // the scale to 20 but not the raw value. This is why the order of type and threshold in the
    // file must not be turned round.
    QTest::addRow("threshold before type is read with the old scale")
        << head + crlf({"[Abschnitt 1]", "Wert_Vorwaerts_Bedingung_1=2.5", "Typ_Vorwaerts_Bedingung_1=30"}) << RawValues{}
        << int(kProfileRecognised) << RawValues{{conditionTypeId(1, 1) + 1, 2}, {conditionTypeId(1, 1), 30}} << QString();

    QTest::addRow("comment block") << head + crlf({"[Start Kommentar]", "erste Zeile", "zweite Zeile", "[Ende Kommentar]"})
                                   << RawValues{} << int(kProfileRecognised) << RawValues{}
                                   << QStringLiteral("erste Zeile\r\nzweite Zeile\r\n");
    QTest::addRow("comment line starting with a bracket is lost")
        << head + crlf({"[Start Kommentar]", "vorher", "  [Notiz] weg", "nachher", "[Ende Kommentar]"}) << RawValues{}
        << int(kProfileRecognised) << RawValues{} << QStringLiteral("vorher\r\nnachher\r\n");
    // The header does two things here: it is missing from the comment, and it takes effect. The
    // comment itself goes on until its end line, after which the value belongs to section 2.
    QTest::addRow("section header inside the comment switches the section")
        << head + crlf({"[Start Kommentar]", "Text", "[Abschnitt 2]", "[Ende Kommentar]", "Max_Lade_Strom=5"}) << RawValues{}
        << int(kProfileRecognised) << RawValues{{sectionId(2, kSecMaxCurrent), 100}} << QStringLiteral("Text\r\n");
    QTest::addRow("empty comment lines are lost, blank ones kept")
        << head + crlf({"[Start Kommentar]", "a", "", "  ", "b", "[Ende Kommentar]"}) << RawValues{} << int(kProfileRecognised)
        << RawValues{} << QStringLiteral("a\r\n  \r\nb\r\n");
    QTest::addRow("value lines inside the comment are text")
        << head + crlf({"[Start Kommentar]", "Batterie_Nennspannung=60", "[Ende Kommentar]", "Max_Netz_Strom=10"})
        << RawValues{} << int(kProfileRecognised) << RawValues{{25, 200}} << QStringLiteral("Batterie_Nennspannung=60\r\n");
    // A comment block opens only after the maker header. Without it, the value line inside the
    // block is an ordinary value and is applied.
    QTest::addRow("comment header of an unrecognised file is ignored")
        << crlf({"[Start Kommentar]", "Batterie_Nennspannung=60", "[Ende Kommentar]"}) << RawValues{}
        << int(kProfileNoMakerHeader) << RawValues{{20, 1200}} << QString();
    QTest::addRow("comment in Windows-1252") << head + crlf({"[Start Kommentar]", "L\xFC" "fter \x80", "[Ende Kommentar]"})
                                             << RawValues{} << int(kProfileRecognised) << RawValues{}
                                             << QStringLiteral("Lüfter €\r\n");

    QTest::addRow("exponent") << head + crlf({"Batt_Ladung_Mehr_Als=1e2"}) << RawValues{} << int(kProfileRecognised)
                              << RawValues{{37, 100}} << QString();
    QTest::addRow("not a number gives 0") << head + crlf({"Batt_Ladung_Mehr_Als=abc", "Max_Netz_Strom="}) << RawValues{}
                                          << int(kProfileRecognised) << RawValues{{37, 0}, {25, 0}} << QString();
    // The number ends at the first character that cannot belong to it: "48.5 V" gives 48.5 * 20 =
    // 970, and the comma in "12,5" leaves 12 * 20 = 240.
    QTest::addRow("number followed by text") << head + crlf({"Batterie_Nennspannung=  48.5 V", "Max_Netz_Strom=12,5"})
                                             << RawValues{} << int(kProfileRecognised) << RawValues{{20, 970}, {25, 240}}
                                             << QString();
    // The row starts at 100 because its default is 0. Without that, a line that was skipped would
    // look the same as one limited to 0.
    QTest::addRow("negative value limited to 0")
        << head + crlf({"[Abschnitt 1]", "Max_Lade_Strom=-5"}) << RawValues{{sectionId(1, kSecMaxCurrent), 100}}
        << int(kProfileRecognised) << RawValues{{sectionId(1, kSecMaxCurrent), 0}} << QString();
    QTest::addRow("large value limited to 65535")
        << head + crlf({"[Abschnitt 1]", "Max_Lade_Strom=5000"}) << RawValues{} << int(kProfileRecognised)
        << RawValues{{sectionId(1, kSecMaxCurrent), 65535}} << QString();
    // Both rows have scale 2: 0.25 * 2 = 0.5 goes to 0, and 0.75 * 2 = 1.5 goes to 2. Rounding
    // halves up would give 1 for the first.
    QTest::addRow("halves round to even")
        << head + crlf({"Bezugs_Temp_Spannungen=0.25", "Temp_Derating_Null=0.75"}) << RawValues{} << int(kProfileRecognised)
        << RawValues{{23, 0}, {31, 2}} << QString();
    QTest::addRow("tiny number gives 0") << head + crlf({"Batt_Ladung_Mehr_Als=1e-400", "Max_Netz_Strom=10"}) << RawValues{}
                                         << int(kProfileRecognised) << RawValues{{37, 0}, {25, 200}} << QString();
    // Too small and too large are treated differently: 1e-400 counts as 0 and the reading goes on,
    // while 1e400 ends it. The line before the stop stays applied, the one after it is not
    // reached.
    QTest::addRow("number beyond any double ends reading")
        << head + crlf({"Max_Netz_Strom=10", "Batt_Ladung_Mehr_Als=1e400", "Batterie_Nennspannung=60"}) << RawValues{}
        << int(kProfileRecognised) << RawValues{{25, 200}} << QString();
    QTest::addRow("400-digit number ends reading")
        << head + crlf({"Max_Netz_Strom=10", "Batt_Ladung_Mehr_Als=1" + QByteArray(400, '0'), "Batterie_Nennspannung=60"})
        << RawValues{} << int(kProfileRecognised) << RawValues{{25, 200}} << QString();
    QTest::addRow("tiny number without exponent gives 0")
        << head + crlf({"Batt_Ladung_Mehr_Als=0." + QByteArray(400, '0') + "1", "Max_Netz_Strom=10"}) << RawValues{}
        << int(kProfileRecognised) << RawValues{{37, 0}, {25, 200}} << QString();

    QTest::addRow("known key without equals sign ends reading")
        << head + crlf({"Batterie_Nennspannung=60", "Max_Netz_Strom", "Batt_Ladung_Mehr_Als=100"}) << RawValues{}
        << int(kProfileRecognised) << RawValues{{20, 1200}} << QString();
    // Max_Lade_Strom is a known key, but not under the general header. There it is skipped like
    // any unknown word, whereas Max_Netz_Strom in the row above ends the reading.
    QTest::addRow("unknown key without equals sign is skipped")
        << head + crlf({"Irgendwas", "Max_Lade_Strom", "Batterie_Nennspannung=60"}) << RawValues{} << int(kProfileRecognised)
        << RawValues{{20, 1200}} << QString();
    // The general header stands after the broken line on purpose. That it is not counted in the
    // result proves that the reading ended there.
    QTest::addRow("section header without number ends reading")
        << crlf({"[Omvik Vovoviduzo]", "Max_Netz_Strom=10", "[Abschnitt", "Batterie_Nennspannung=60", "[Allgemeine Einstellungen]"})
        << RawValues{} << int(kProfileNoGeneralSection) << RawValues{{25, 200}} << QString();
    QTest::addRow("largest 32-bit number is limited")
        << head + crlf({"Batt_Ladung_Mehr_Als=2147483647", "Max_Netz_Strom=10"}) << RawValues{} << int(kProfileRecognised)
        << RawValues{{37, 65535}, {25, 200}} << QString();
    QTest::addRow("number beyond 32 bits ends reading")
        << head + crlf({"Max_Netz_Strom=10", "Batt_Ladung_Mehr_Als=2147483648", "Batterie_Nennspannung=60"}) << RawValues{}
        << int(kProfileRecognised) << RawValues{{25, 200}} << QString();
    // The number itself fits into 32 bits, but 200000000 * 20 = 4000000000 is more than
    // 2147483647. The general header after it is no longer reached.
    QTest::addRow("number beyond 32 bits after scaling ends reading")
        << crlf({"[Omvik Vovoviduzo]", "Max_Netz_Strom=200000000", "[Allgemeine Einstellungen]", "Batterie_Nennspannung=60"})
        << RawValues{} << int(kProfileNoGeneralSection) << RawValues{} << QString();
    QTest::addRow("section number beyond 32 bits ends reading")
        << head + crlf({"[Abschnitt 1e10]", "Batterie_Nennspannung=60"}) << RawValues{} << int(kProfileRecognised)
        << RawValues{} << QString();

    // Windows-1252 would read the mark as three letters before the maker header, and the file as no
    // profile file at all.
    QTest::addRow("UTF-8 with byte-order mark")
        << "\xEF\xBB\xBF" + head + crlf({"Batterie_Nennspannung=60", "[Start Kommentar]", "K\xC3\xBChler \xE2\x82\xAC \xCE\xA9", "[Ende Kommentar]"})
        << RawValues{} << int(kProfileRecognised) << RawValues{{20, 1200}} << QString::fromUtf8("Kühler € Ω\r\n");
    QTest::addRow("byte-order mark not at the start is Windows-1252 text")
        << head + crlf({"[Start Kommentar]", "\xEF\xBB\xBFx", "[Ende Kommentar]"}) << RawValues{} << int(kProfileRecognised)
        << RawValues{} << QString::fromUtf8("ï»¿x\r\n");
    // The last line has no line end and is still applied. The value after the end of the comment
    // shows that normal reading goes on there.
    QTest::addRow("LF line ends, no line end at the end")
        << QByteArray("[Omvik Vovoviduzo]\nZLT 519\n\n\n[Allgemeine Einstellungen]\nBatterie_Nennspannung=60\n"
                      "[Start Kommentar]\nNotiz\n[Ende Kommentar]\nMax_Netz_Strom=10")
        << RawValues{} << int(kProfileRecognised) << RawValues{{20, 1200}, {25, 200}} << QStringLiteral("Notiz\r\n");

    // Rows the file lacks keep what they held before, including the scale of a fourth condition's threshold.
    const auto [threeConditions, threeConditionValues] = threeConditionFile();
    // Lists only rows that threeConditionFile does not contain, each with a value other than its
    // default. A reader that reset the capsule first would lose them.
    RawValues kept = {{kParVentilationBit, 1}};
    for (int n = 1; n <= 7; ++n)
        kept += {{conditionTypeId(n, 3) + 2, 1}, {conditionTypeId(n, 4), 30}, {conditionTypeId(n, 4) + 1, 50},
                 {conditionTypeId(n, 4) + 2, 1}, {conditionTypeId(n, 5), 62}, {conditionTypeId(n, 5) + 1, 1}};
    QTest::addRow("three conditions, no ventilation bit")
        << threeConditions << kept << int(kProfileRecognised) << threeConditionValues << QString();
}

void TestProfileFile::readProfileText()
{
    QFETCH(QByteArray, content);
    QFETCH(RawValues, before);
    QFETCH(int, state);
    QFETCH(RawValues, changes);
    QFETCH(QString, comment);

    Capsule capsule;
    put(capsule, before);
    Capsule expected;
    // The expected capsule takes the same way as the one under test, with the changes last so that
    // they win. Comparing all rows then shows also a change that the file should not have made.
    put(expected, before);
    put(expected, changes);

    QString readComment;
    QCOMPARE(int(ReadProfileText(capsule, readComment, content)), state);
    const QString difference = firstDifference(capsule, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(readComment, comment);
}

void TestProfileFile::onlyFirst1200LinesAreRead_data()
{
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<bool>("applied");

    QTest::addRow("line 1200 in memory") << 1200 << false << true;
    QTest::addRow("line 1201 in memory") << 1201 << false << false;
    QTest::addRow("line 1200 in a file") << 1200 << true << true;
    QTest::addRow("line 1201 in a file") << 1201 << true << false;
}

void TestProfileFile::onlyFirst1200LinesAreRead()
{
    QFETCH(int, lineNumber);
    QFETCH(bool, fromFile);
    QFETCH(bool, applied);

    // Empty lines count towards the limit.
    QByteArray content = kRecognisedHead;
    for (int line = 6; line < lineNumber; ++line)
        content += "\r\n";
    content += crlf({"Batterie_Nennspannung=60", "", "Max_Netz_Strom=10"});

    Capsule capsule;
    QString comment;
    std::int16_t state = 0;
    if (fromFile) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("lang.pfl")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        file.close();
        state = LoadProfileFile(capsule, comment, file.fileName());
    } else {
        state = ReadProfileText(capsule, comment, content);
    }
    QCOMPARE(int(state), int(kProfileRecognised));
    // Raw 1200 is the 60 from the file times 20; raw 1440 is the default of 72 times 20.
    QCOMPARE(rawOf(capsule, kParNominalVoltage), applied ? 1200 : 1440);
    QCOMPARE(rawOf(capsule, 25), 320);
}

void TestProfileFile::loadingMissingFileChangesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Capsule capsule = capsuleWithChangedValues();
    // Built a second time rather than copied after loading, so that it still shows the state
    // before the two attempts.
    const Capsule original = capsuleWithChangedValues();
    QString comment = QStringLiteral("bleibt\r\n");

    QCOMPARE(int(LoadProfileFile(capsule, comment, dir.filePath(QStringLiteral("fehlt.pfl")))), int(kProfileNoMakerHeader));
    // A folder is refused with the same result as a missing file. The report, which this test does
    // not ask for, tells the two apart.
    QCOMPARE(int(LoadProfileFile(capsule, comment, dir.path())), int(kProfileNoMakerHeader));
    QCOMPARE(comment, QStringLiteral("bleibt\r\n"));
    const QString difference = firstDifference(capsule, original);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

using IgnoredLines = QList<ProfileIgnoredLine>;

void TestProfileFile::readingReport_data()
{
    QTest::addColumn<QByteArray>("content");
    // The line number counts from 1; 0 means that the reading was not stopped.
    QTest::addColumn<int>("stoppedAt");
    QTest::addColumn<int>("reason");
    QTest::addColumn<IgnoredLines>("ignored");

    const QByteArray head = kRecognisedHead; // lines 1 to 5
    const auto stop = [](ProfileReadStop reason) { return int(reason); };

    QTest::addRow("our own file, with a comment")
        << FormatProfileFile(capsuleWithChangedValues(), QStringLiteral("Zeile 1\r\nZeile 2")) << 0
        << stop(ProfileReadStop::None) << IgnoredLines{};
    QTest::addRow("number too large for 32 bits")
        << head + crlf({"Batterie_Nennspannung=60", "Batt_Temp_Ueber=55.5e9999", "Max_Netz_Strom=10"}) << 7
        << stop(ProfileReadStop::NumberTooLarge) << IgnoredLines{};
    QTest::addRow("number too large after scaling")
        << head + crlf({"Max_Netz_Strom=200000000"}) << 6 << stop(ProfileReadStop::NumberTooLarge) << IgnoredLines{};
    QTest::addRow("known key without equals sign")
        << head + crlf({"Batterie_Nennspannung=60", "", "Max_Netz_Strom"}) << 8 << stop(ProfileReadStop::KeyWithoutEquals)
        << IgnoredLines{};
    QTest::addRow("section header without number")
        << head + crlf({"[Abschnitt", "Max_Lade_Strom=5"}) << 6 << stop(ProfileReadStop::SectionWithoutNumber)
        << IgnoredLines{};
    QTest::addRow("section number too large")
        << head + crlf({"[Abschnitt 1e10]"}) << 6 << stop(ProfileReadStop::NumberTooLarge) << IgnoredLines{};
    QTest::addRow("lines not understood")
        << head + crlf({"Batterie_Nennspanung=48", "Batterie_Nennspannung = 48", "Max_Lade_Strom=5", "[Abschnit 2]",
                        "[Abschnitt 9]", "Max_Lade_Strom=5", "[Abschnitt 2]", "Max_Lade_Strom=5", "[Omvik Vovoviduzo]",
                        "[Ende Kommentar]", "ZLT 519", "Notiz ohne Gleichheitszeichen"})
        << 0 << stop(ProfileReadStop::None)
        << IgnoredLines{{6, "Batterie_Nennspanung=48"}, {7, "Batterie_Nennspannung = 48"}, {8, "Max_Lade_Strom=5"},
                        {9, "[Abschnit 2]"}, {11, "Max_Lade_Strom=5"}, {14, "[Omvik Vovoviduzo]"},
                        {15, "[Ende Kommentar]"}, {16, "ZLT 519"}, {17, "Notiz ohne Gleichheitszeichen"}};
    QTest::addRow("header lines in the comment are lost, and said so")
        << head + crlf({"[Start Kommentar]", "Text", "[Notiz]", "[Ende Kommentar]"}) << 0 << stop(ProfileReadStop::None)
        << IgnoredLines{{8, "[Notiz]"}};
    QTest::addRow("ignored lines before a stop")
        << head + crlf({"[Abschnit 2]", "Max_Netz_Strom", "[Abschnit 3]"}) << 7 << stop(ProfileReadStop::KeyWithoutEquals)
        << IgnoredLines{{6, "[Abschnit 2]"}};

    QByteArray full = head;
    // Fills the text up to exactly the number of lines that are read, counting the five lines of
    // the head.
    for (int line = 6; line <= kProfileMaxLines; ++line)
        full += "\r\n";
    QTest::addRow("1200 lines") << full << 0 << stop(ProfileReadStop::None) << IgnoredLines{};
    QTest::addRow("empty lines after line 1200") << full + "\r\n\r\n\n" << 0 << stop(ProfileReadStop::None) << IgnoredLines{};
    QTest::addRow("text after line 1200") << full + crlf({"", "Max_Netz_Strom=10"}) << kProfileMaxLines + 1
                                          << stop(ProfileReadStop::TooManyLines) << IgnoredLines{};
}

void TestProfileFile::readingReport()
{
    QFETCH(QByteArray, content);
    QFETCH(int, stoppedAt);
    QFETCH(int, reason);
    QFETCH(IgnoredLines, ignored);

    Capsule capsule;
    QString comment;
    ProfileReadReport report;
    const std::int16_t state = ReadProfileText(capsule, comment, content, &report);
    // The recognition is given twice, as the return value and in the report, and the two must
    // agree.
    QCOMPARE(report.recognition, state);
    QCOMPARE(report.fileProblem, ProfileFileProblem::None);
    QCOMPARE(report.stoppedAtLine, stoppedAt);
    QCOMPARE(int(report.stopReason), reason);
    QCOMPARE(report.stopped(), stoppedAt != 0);
    // As with the lines of the default profile, the common part is compared first, so that a
    // failure shows the wrong entry before the differing lengths.
    for (qsizetype i = 0; i < qMin(report.ignoredLines.size(), ignored.size()); ++i) {
        QCOMPARE(report.ignoredLines[i].number, ignored[i].number);
        QCOMPARE(report.ignoredLines[i].text, ignored[i].text);
    }
    QCOMPARE(report.ignoredLines.size(), ignored.size());
}

void TestProfileFile::onlyRegularFilesUpTo1MiBAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<ProfileFileProblem>("problem");

    QTest::addRow("regular file") << "file" << ProfileFileProblem::None;
    QTest::addRow("link to a regular file") << "link" << ProfileFileProblem::None;
    // The limit is inclusive: a file of exactly this size is read, and one more byte is refused.
    QTest::addRow("exactly 1 MiB") << "1MiB" << ProfileFileProblem::None;
    QTest::addRow("one byte over 1 MiB") << "1MiB+1" << ProfileFileProblem::TooLarge;
    // 200 MB without a line break: refused by its size, not after reading it all.
    QTest::addRow("200 MB without line breaks") << "200MB" << ProfileFileProblem::TooLarge;
    QTest::addRow("missing") << "missing" << ProfileFileProblem::NotFound;
    QTest::addRow("folder") << "folder" << ProfileFileProblem::IsFolder;
    // Reading a fifo waits until something writes to it: it must not even be opened.
    QTest::addRow("fifo") << "fifo" << ProfileFileProblem::NotRegularFile;
    QTest::addRow("link to a fifo") << "link to fifo" << ProfileFileProblem::NotRegularFile;
    QTest::addRow("device") << "/dev/zero" << ProfileFileProblem::NotRegularFile;
}

void TestProfileFile::onlyRegularFilesUpTo1MiBAreRead()
{
    QFETCH(QString, kind);
    QFETCH(ProfileFileProblem, problem);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Capsule fileValues;
    // 480 is 24 V and not the default, so a successful load can be told from one that did nothing.
    put(fileValues, kParNominalVoltage, 480);
    const QByteArray profile = FormatProfileFile(fileValues, QString());
    QString path = dir.filePath(QStringLiteral("p.pfl"));
    auto writeFile = [](const QString &name, const QByteArray &content) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    if (kind == "file" || kind == "link" || kind == "1MiB" || kind == "1MiB+1") {
        QByteArray content = profile;
        // Padded with blanks after the last line end. They form one more line without a key, which
        // leaves the values as they are, so the file still loads like the short one.
        if (kind.startsWith("1MiB"))
            content += QByteArray(kProfileMaxFileBytes + (kind == "1MiB+1" ? 1 : 0) - content.size(), ' ');
        QVERIFY(writeFile(path, content));
    } else if (kind == "200MB") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(200'000'000)); // sparse: costs no disk
    } else if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("p.pfl")));
    } else if (kind == "fifo" || kind == "link to fifo") {
        // Nothing ever writes to this fifo, so opening it for reading would block and the test
        // would hang instead of failing.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind.startsWith('/')) {
        // Kinds that start with a slash are themselves the path of a device that is already there.
        path = kind;
    }
    // Also true for "link to fifo", whose fifo was made just above. From here on the path names
    // the link, so the loader has to judge what the link points to.
    if (kind.startsWith("link")) {
        const QString link = dir.filePath(QStringLiteral("link.pfl"));
        QVERIFY(QFile::link(path, link));
        path = link;
    }

    Capsule capsule;
    QString comment;
    ProfileReadReport report;
    const std::int16_t state = LoadProfileFile(capsule, comment, path, &report);
    QCOMPARE(report.fileProblem, problem);
    if (problem != ProfileFileProblem::None) {
        QCOMPARE(int(state), int(kProfileNoMakerHeader));
        // A refused file must not have changed the capsule, so it still equals a new one.
        QCOMPARE(firstDifference(capsule, Capsule()), QString());
        return;
    }
    QCOMPARE(int(state), int(kProfileRecognised));
    QCOMPARE(firstDifference(capsule, fileValues), QString());
}

void TestProfileFile::commentMustFitTheLinesThatAreRead_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("endsWithLineBreak");
    QTest::addColumn<bool>("saved");

    const int fit = 1012; // 1200 lines, less the 184 of the profile and 4 of the comment block
    QTest::addRow("as many lines as fit") << fit << false << true;
    // The trailing line break makes one more, empty line. Together with the fit - 1 lines of text
    // the block is exactly full.
    QTest::addRow("as many lines as fit, ending in a line break") << fit - 1 << true << true;
    QTest::addRow("one line more") << fit + 1 << false << false;
    // As a file that holds the most lines reads back: saved again, without the empty line that would not fit.
    QTest::addRow("as many lines as fit and a line break") << fit << true << true;
}

void TestProfileFile::commentMustFitTheLinesThatAreRead()
{
    QFETCH(int, lines);
    QFETCH(bool, endsWithLineBreak);
    QFETCH(bool, saved);

    const Capsule capsule = capsuleWithChangedValues();
    // The changed values do not alter the number of lines, so the count is the same as for the
    // defaults: 1200 - 184 - 4 = 1012.
    QCOMPARE(ProfileCommentLinesThatFit(capsule), 1012);
    QStringList commentLines;
    for (int i = 1; i <= lines; ++i)
        commentLines << QStringLiteral("Zeile %1").arg(i);
    const QString text = commentLines.join(QStringLiteral("\r\n")) + (endsWithLineBreak ? QStringLiteral("\r\n") : QString());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lang.pfl"));
    QFile old(path);
    QVERIFY(writeOldFile(old));

    test::RecordingMessages messages;
    QCOMPARE(SaveProfileFile(capsule, text, path, messages), saved);
    if (!saved) {
        QCOMPARE(messages.reported.size(), 1);
        QCOMPARE(messages.reported[0].code, int(kMsgCommentTooLong));
        // The message carries the number of lines that fit, so that the user knows how far to
        // shorten the comment.
        QCOMPARE(messages.reported[0].text, QStringLiteral("1012"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("alt"));
        return;
    }
    // Everything that was saved is read back, the last comment line included.
    Capsule loaded;
    QString comment;
    ProfileReadReport report;
    QCOMPARE(int(LoadProfileFile(loaded, comment, path, &report)), int(kProfileRecognised));
    // If the comment were one line too long, its end line would fall outside the lines that are
    // read and the report would show a stop.
    QVERIFY(!report.stopped());
    QCOMPARE(firstDifference(loaded, capsule), QString());
    QCOMPARE(comment, commentLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void TestProfileFile::windows1252()
{
    // All 256 byte values, each of which must become exactly one character and turn back into the
    // same byte.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += char(b);
    const QString decoded = FromWindows1252(everyByte);
    QCOMPARE(decoded.size(), 256);
    // Covers the step from ASCII into the range where the code page differs from Latin-1: 0x80 is
    // the euro sign, while 0x81 has no character there and stays U+0081.
    QCOMPARE(decoded.mid(0x7E, 6), QString::fromUtf16(u"~\u007f\u20ac\u0081\u201a\u0192"));
    // The upper edge of the same range: 0x9E and 0x9F are still special, and from 0xA0 on, byte
    // and code point are equal again.
    QCOMPARE(decoded.mid(0x9E, 4), QString::fromUtf16(u"\u017e\u0178\u00a0\u00a1"));
    QCOMPARE(ToWindows1252(decoded), everyByte);
    // Characters the code page lacks become '?', the C1 controls it does not use among them; one beyond
    // U+FFFF (two UTF-16 units) is one '?'.
    QCOMPARE(ToWindows1252(QString::fromUtf16(u"?\u03a9\u20ac\u00fc\u0080\u009d\U0001F600")), QByteArray("??\x80\xfc?\x9d?"));
}


void TestProfileFile::lineEndsAndNotes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<RawValues>("changes"); // what reading must change, nothing else may change
    QTest::addColumn<int>("lines");         // as ProfileLineCount counts them
    QTest::addColumn<IgnoredLines>("unknownHeaders");
    QTest::addColumn<bool>("cutOff");
    QTest::addColumn<bool>("utf16");

    const QByteArray head = kRecognisedHead; // lines 1 to 5
    const int current2 = sectionId(2, kSecMaxCurrent);
    // After the five lines of the head, two lone CRs and one CR LF end three more lines, which
    // makes 8. If the CRs were not line ends, all of this would be one line and the section header
    // would be lost.
    QTest::addRow("lone CR ends a line: the section header is kept")
        << head + "Batterie_Nennspannung=60\r[Abschnitt 2]\rMax_Lade_Strom=5\r\n"
        << RawValues{{20, 1200}, {current2, 100}} << 8 << IgnoredLines{} << false << false;
    QTest::addRow("CR only, as old Mac files")
        << QByteArray(head).replace("\r\n", "\r") + "[Abschnitt 2]\rMax_Lade_Strom=5\r"
        << RawValues{{current2, 100}} << 7 << IgnoredLines{} << false << false;
    QTest::addRow("CR CR LF is a line and an empty one")
        << head + "[Abschnitt 2]\r\r\nMax_Lade_Strom=5\r\r\n" << RawValues{{current2, 100}} << 9 << IgnoredLines{}
        << false << false;
    QTest::addRow("LF only") << QByteArray(head).replace("\r\n", "\n") + "Batterie_Nennspannung=60\n"
                             << RawValues{{20, 1200}} << 6 << IgnoredLines{} << false << false;
    QTest::addRow("tab after the equals sign")
        << head + crlf({"Batterie_Nennspannung=\t48", "Batt_Ladung_Mehr_Als= \t 100"}) << RawValues{{20, 960}, {37, 100}} << 7
        << IgnoredLines{} << false << false;
    QTest::addRow("unknown header: its values go on in the section before, and said so")
        << head + crlf({"[Abschnitt 1]", "Max_Lade_Strom=4", "[Abschnit 2]", "Max_Lade_Strom=5", "[Notiz]"})
        << RawValues{{sectionId(1, kSecMaxCurrent), 100}} << 10
        << IgnoredLines{{8, "[Abschnit 2]"}, {10, "[Notiz]"}} << false << false;
    QTest::addRow("known headers out of place are no unknown headers")
        << head + crlf({"[Omvik Vovoviduzo]", "[Ende Kommentar]", "[ABSCHNITT 2]"}) << RawValues{} << 8 << IgnoredLines{}
        << false << false;
    // The last line is applied although it may be incomplete: "12" could be the beginning of a
    // longer number. The flag cutOff is the sign of that.
    QTest::addRow("cut off: the last line has no line end")
        << head + "Batterie_Nennspannung=60\r\nBatt_Ladung_Mehr_Als=12" << RawValues{{20, 1200}, {37, 12}} << 7 << IgnoredLines{}
        << true << false;
    // A CR at the very end counts as a full line end, so the file is not taken as cut off, even if
    // an LF was to follow.
    QTest::addRow("cut off after a CR") << head + "Batt_Ladung_Mehr_Als=10\r" << RawValues{{37, 10}} << 6 << IgnoredLines{}
                                        << false << false;
    QByteArray utf16("\xFF\xFE");
    // Each character is followed by a zero byte, as in little-endian UTF-16. The text therefore
    // ends with a zero after the LF, which is also why these rows count as cut off.
    for (char c : QByteArray("ZLT 519\r\n"))
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    // Its zero bytes stand between the line ends: a line, a line of one zero, and the last zero.
    QTest::addRow("UTF-16 with byte-order mark") << utf16 << RawValues{} << 3 << IgnoredLines{} << true << true;
    // The same bytes without the mark must be recognised as well, so the detection cannot rest on
    // the mark alone.
    QTest::addRow("UTF-16 without byte-order mark") << utf16.mid(2) << RawValues{} << 3 << IgnoredLines{} << true << true;
}

void TestProfileFile::lineEndsAndNotes()
{
    QFETCH(QByteArray, content);
    QFETCH(RawValues, changes);
    QFETCH(int, lines);
    QFETCH(IgnoredLines, unknownHeaders);
    QFETCH(bool, cutOff);
    QFETCH(bool, utf16);

    Capsule capsule;
    Capsule expected;
    put(expected, changes);
    QString comment;
    ProfileReadReport report;
    ReadProfileText(capsule, comment, content, &report);
    const QString difference = firstDifference(capsule, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // The count is taken from the content alone and must agree with the numbering the reader uses,
    // where an empty line and a last line without a line end count too.
    QCOMPARE(ProfileLineCount(content), lines);
    QCOMPARE(report.unknownHeaders, unknownHeaders);
    QCOMPARE(report.cutOff, cutOff);
    QCOMPARE(report.utf16, utf16);
}

// Runs the tests without creating an application object, so nothing in here may depend on one. The
// include after it brings in the moc output, which is needed because the class with Q_OBJECT is
// declared in this source file and not in a header.
QTEST_APPLESS_MAIN(TestProfileFile)
#include "tst_profile_file.moc"
