/*
 * Prints the data sheet into a recording printer, which keeps each text with its page, position
 * and font, and compares that record with expected rows and coordinates. Most tests fill a Sheet:
 * raw values go into its capsule, print() runs the whole sheet, and helpers find rows by heading
 * or label. Row layout, notes wrapping, number texts and the JSON export are also tested directly,
 * without a capsule. Positions are in twips and rest on one set of test line heights, known to
 * both the printer and the helpers, so the two must change together. The last test puts one
 * recording printer around another and expects the same record in both.
 */
#include "capsule.h"
#include "property_table.h"
#include "recording_printer.h"
#include "sheet_layout_json.h"
#include "data_sheet.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>

using namespace kw;

namespace {

// Line heights the tests give the recording printer, in twips: distinct per font, so a text printed
// in the wrong font lands at a visibly wrong y.
constexpr double kText = 250;      // 11 pt
constexpr double kTextBold = 260;  // 11 pt bold
constexpr double kHeading = 300;   // 12 pt bold
constexpr double kTitle = 480;     // 20 pt bold

// Gives the helpers the heights that setTestLineHeights gives the printer; if the two differ,
// every position worked out through lineEnd is wrong. Bold is looked at for size 11 alone, since
// sizes 12 and 20 are registered only in bold.
double lineHeight(int size, bool bold)
{
    if (size == 20)
        return kTitle;
    if (size == 12)
        return kHeading;
    return bold ? kTextBold : kText;
}

// Registers the four fonts these tests expect on the sheet. It has to run before printing, because
// the printer moves y down by these heights after each line.
void setTestLineHeights(RecordingPrinter &printer)
{
    printer.setLineHeight(11, false, kText);
    printer.setLineHeight(11, true, kTextBold);
    printer.setLineHeight(12, true, kHeading);
    printer.setLineHeight(20, true, kTitle);
}

/// Where the line of an item ends: the y that the next text starts from when nothing moves it.
double lineEnd(const PrintedItem &item) { return item.y + lineHeight(item.size, item.bold); }

/// A sheet of the built-in profile on a charger of type code 3, printed into a recording printer.
struct Sheet
{
    // Holds raw parameter values as the charger stores them, not the scaled values that appear on
    // the sheet.
    Capsule capsule;
    // The text of the Notes part; a test that looks for the Notes heading sets it first.
    QString comment;
    QString fileName = QStringLiteral("pack48.pfl");
    // Fixed here so that the decimal sign in the expected texts does not depend on the settings of
    // the machine that runs the test.
    QLocale locale{QLocale::English, QLocale::UnitedStates};
    RecordingPrinter printer;

    // Starts from the built-in profile so that a test sets just the parameters it is about. The
    // type code goes in after the defaults, so that they cannot overwrite it.
    Sheet()
    {
        capsule.InitCapsuleDefaults(Language(Language::kEnglish));
        put(kParTypeLastDigit, 3);
        setTestLineHeights(printer);
    }
    // Stores one raw value under an id whose high and low byte are passed separately. Scaling
    // happens when the sheet is printed: raw 1440 in row 20, with scale 20, comes out as 72 V.
    void put(int id, int raw) { capsule.PutDataToCapsule(HiByte(id), LoByte(id), raw); }
    // Returns what PrintDataSheet returns, so a caller can tell a failed print job. Printing twice
    // on one Sheet would mix two records; a test that needs two sheets makes two objects.
    bool print() { return PrintDataSheet(printer, capsule, comment, fileName, locale); }

    const QList<PrintedItem> &items() const { return printer.items(); }
    // Finds the first item whose text matches exactly, or gives -1. Spaces count: "Firmware
    // Version: " is found only with its trailing space.
    qsizetype indexOf(const QString &text) const
    {
        for (qsizetype i = 0; i < items().size(); ++i) {
            if (items()[i].text == text)
                return i;
        }
        return -1;
    }
    /// The rows below a heading up to the next heading: the texts of each row joined by "|"; a
    /// three-column row without a third text as "label|value".
    QStringList rowsUnder(const QString &heading) const
    {
        QStringList rows;
        qsizetype i = indexOf(heading);
        // A missing heading comes back as a row of its own, so the comparison in the test fails
        // with the name of the heading instead of an empty list.
        if (i < 0)
            return {QStringLiteral("(no heading %1)").arg(heading)};
        QStringList cells;
        // Closes the row collected so far. The cells "File Name:", "pack48.pfl" and "" become
        // "File Name:|pack48.pfl", while a five-column row keeps its empty cells, because they
        // show which columns were left blank. With no cells collected it adds nothing, which
        // covers the call before the first row.
        const auto flush = [&] {
            if (cells.size() == 3 && cells.last().isEmpty())
                cells.removeLast();
            if (!cells.isEmpty())
                rows << cells.join(u'|');
            cells.clear();
        };
        // Relies on headings being the bold items below the title: the first bold text after the
        // heading ends the part.
        for (++i; i < items().size() && !items()[i].bold; ++i) {
            // x = 800 is the first column of both row layouts, so a text standing there begins a
            // new row.
            if (items()[i].x == 800)
                flush();
            cells << items()[i].text;
        }
        // The last row has no following row to close it, so it is closed here.
        flush();
        return rows;
    }
    /// The text printed in the value column of the row labelled label.
    QString valueOf(const QString &label) const
    {
        // A row is printed from left to right, so the item after the label is its second column. A
        // missing label gives a text that names it, which then shows in the failed comparison.
        const qsizetype i = indexOf(label);
        return i >= 0 && i + 1 < items().size() ? items()[i + 1].text : QStringLiteral("(no row %1)").arg(label);
    }
};

/// The rows that PrintNotesText printed, as (column 1, column 2).
using NotesRows = QList<QPair<QString, QString>>;

// Takes the items three at a time, since a notes row prints three columns, and drops the third. An
// incomplete group at the end is left out without a sign, so notes() compares the item count as
// well.
NotesRows notesRows(const RecordingPrinter &printer)
{
    NotesRows rows;
    const QList<PrintedItem> &items = printer.items();
    for (qsizetype i = 0; i + 2 < items.size(); i += 3)
        rows.append({items[i].text, items[i + 1].text});
    return rows;
}

// Raw 30 divided by the scale of -100. The built-in profile prints this value too, so the
// temperature tests and the number tests share it.
const QString kDefaultGassingCoefficient = QStringLiteral("-0.3 %/°C");

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data has added.
// QFETCH finds a column by name and type, so a column and the variable that fetches it must agree
// in both.
class TestDataSheet : public QObject
{
    Q_OBJECT

private slots:
    void ratingRows_data();
    void ratingRows();
    void programRows_data();
    void programRows();
    void temperatureAndLimits_data();
    void temperatureAndLimits();
    void numberTextsOnTheSheet_data();
    void numberTextsOnTheSheet();
    void numberTexts_data();
    void numberTexts();
    void titleAndHeadings_data();
    void titleAndHeadings();
    void sheetRowColumns_data();
    void sheetRowColumns();
    void sectionsUpToTheFirstWithoutConditions_data();
    void sectionsUpToTheFirstWithoutConditions();
    void conditionRows();
    void notes_data();
    void notes();
    void notesRowPositions();
    void pageBreaks_data();
    void pageBreaks();
    void sectionsAcrossPages();
    void failedJobIsReported();
    void layoutJson();
    void recordingAroundAnotherPrinter();
};

void TestDataSheet::ratingRows_data()
{
    QTest::addColumn<int>("typeCode");
    QTest::addColumn<QStringList>("ratings");
    // A type code without ratings prints "unknown" in all five rating rows, whether it lies below
    // the table, in a gap or above it.
    const QStringList unknown(5, QStringLiteral("unknown"));
    QTest::addRow("3: ZLT 513") << 3 << QStringList{"16 A", "3.7 kW", "260...520 VDC", "12.5 A", "3.3 kW"};
    QTest::addRow("1: ZLT 511") << 1 << QStringList{"16 A", "3.7 kW", "130...260 VDC", "25 A", "3.3 kW"};
    QTest::addRow("14: ZLT 524") << 14 << QStringList{"32 A", "7.4 kW", "360...720 VDC", "18 A", "6.7 kW"};
    QTest::addRow("23: ZLT 533") << 23 << QStringList{"48 A", "11 kW", "260...520 VDC", "37.5 A", "10 kW"};
    QTest::addRow("0: below the table") << 0 << unknown;
    QTest::addRow("5: gap in the table") << 5 << unknown;
    QTest::addRow("26: above the table") << 26 << unknown;
    QTest::addRow("200: type number capped") << 200 << unknown;
}

void TestDataSheet::ratingRows()
{
    QFETCH(int, typeCode);
    QFETCH(QStringList, ratings);
    Sheet sheet;
    // Replaces the type code 3 that the constructor put in.
    sheet.put(kParTypeLastDigit, typeCode);
    QVERIFY(sheet.print());
    const QStringList labels{"Max. Mains Current: ", "Max. Mains Power: ", "Charging Voltage Range: ",
                             "Max. Charging Current: ", "Max. Charging Power: "};
    const QStringList rows = sheet.rowsUnder(QStringLiteral("Charger Hardware"));
    // Ten rows are expected: four that are not compared here, the mains voltage range at index 4
    // and the five ratings from index 5. QCOMPARE leaves the test on a mismatch, so the indexes
    // below stay inside the list.
    QCOMPARE(rows.size(), 10);
    QCOMPARE(rows[4], QStringLiteral("Mains Input Voltage Range: |100...264 VAC"));
    for (int i = 0; i < labels.size(); ++i)
        QCOMPARE(rows[5 + i], labels[i] + u'|' + ratings[i]);
}

void TestDataSheet::programRows_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("ventilation");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("chargingProfile");
    // Mode 0 is the one mode in these rows that prints the charging profile; the other modes must
    // leave out both the heading and the sections.
    QTest::addRow("auto") << 0 << "pack48.pfl" << 0
                          << QStringList{"File Name:|pack48.pfl", "Operation Mode:|Automatic",
                                         "Nominal Battery Voltage:|72 V", "Maximum Mains Current:|16 A"}
                          << true;
    // Booster mode puts its two external current rows between the operation mode and the battery
    // voltage.
    QTest::addRow("booster") << 1 << "pack48.pfl" << 0
                             << QStringList{"File Name:|pack48.pfl", "Operation Mode:|Booster",
                                            "Ext. Current for OFF:|6 A", "Ext. Current for Full Power:|10 A",
                                            "Nominal Battery Voltage:|72 V", "Maximum Mains Current:|16 A"}
                             << false;
    // CAN mode prints N/A for the mains current although the capsule still holds the default,
    // which the other modes show as 16 A.
    QTest::addRow("CAN") << 2 << "pack48.pfl" << 0
                         << QStringList{"File Name:|pack48.pfl", "Operation Mode:|CAN",
                                        "Nominal Battery Voltage:|72 V", "Maximum Mains Current:|N/A"}
                         << false;
    // A mode number without a name still prints the common rows, here with the real mains current,
    // but no charging profile.
    QTest::addRow("mode 7") << 7 << "pack48.pfl" << 0
                            << QStringList{"File Name:|pack48.pfl", "Operation Mode:|unknown",
                                           "Nominal Battery Voltage:|72 V", "Maximum Mains Current:|16 A"}
                            << false;
    QTest::addRow("no file name, ventilation on") << 0 << "" << 1
                                   << QStringList{"File Name:|<none>", "Operation Mode:|Automatic",
                                                  "Nominal Battery Voltage:|72 V", "Maximum Mains Current:|16 A",
                                                  "Control Pilot:|Ventilation Request ON"}
                                   << true;
    // Value 2 adds no Control Pilot row, so the row stands for exactly 1 here and not for any
    // value other than zero. A file name of "N/A" is printed as given.
    QTest::addRow("received profile, ventilation 2") << 0 << "N/A" << 2
                                      << QStringList{"File Name:|N/A", "Operation Mode:|Automatic",
                                                     "Nominal Battery Voltage:|72 V", "Maximum Mains Current:|16 A"}
                                      << true;
}

void TestDataSheet::programRows()
{
    QFETCH(int, mode);
    QFETCH(QString, fileName);
    QFETCH(int, ventilation);
    QFETCH(QStringList, rows);
    QFETCH(bool, chargingProfile);
    Sheet sheet;
    sheet.put(kParOperationMode, mode);
    sheet.put(kParVentilationBit, ventilation);
    sheet.fileName = fileName;
    QVERIFY(sheet.print());
    QCOMPARE(sheet.rowsUnder(QStringLiteral("Charger Program")), rows);
    // The heading and the first section are checked separately, so a sheet that drops one and
    // keeps the other fails.
    QCOMPARE(sheet.indexOf(QStringLiteral("Charging Profile")) >= 0, chargingProfile);
    QCOMPARE(sheet.indexOf(QStringLiteral("Section 1:")) >= 0, chargingProfile);
}

void TestDataSheet::temperatureAndLimits_data()
{
    QTest::addColumn<int>("sensors");
    QTest::addColumn<int>("reduction");
    QTest::addColumn<QStringList>("temperatureRows");
    QTest::addColumn<QString>("maxTemperature");
    const QString pin20 = QStringLiteral("NTC 33kOhm/25°C, Pin 20 to 8, must be connected!");
    const QString pin21 = QStringLiteral("NTC 33kOhm/25°C, Pin 21 to 8, must be connected!");
    const QString pin22 = QStringLiteral("NTC 33kOhm/25°C, Pin 22 to 8, must be connected!");
    const QString off = QStringLiteral("not active");
    // Builds the three sensor rows, which are present in every case; an inactive sensor shows "not
    // active" instead of its pins.
    const auto sensorRows = [](const QString &a, const QString &b, const QString &c) {
        return QStringList{"Batt. Temp. Sensor #1: |" + a, "Batt. Temp. Sensor #2: |" + b,
                           "Batt. Temp. Sensor #3: |" + c};
    };
    // These two rows carry real values as soon as one sensor is active.
    const QStringList active{"Temp. Coeff. Gassing Voltage:|" + kDefaultGassingCoefficient, "Reference Temp. for Voltages:|25 °C"};
    const QString derating = QStringLiteral("Battery Temp. Derating:|-4 A/°C,  0 A at 50 °C");
    const QString hysteresis = QStringLiteral("Batt. Temp. Hysteresis:|ON below 44 °C,  OFF above 45 °C");

    // The sensor value is read by its decimal digits, sensor 1 first: 101 means sensors 1 and 3
    // are on and sensor 2 is off. Reduction 0 selects the derating text.
    QTest::addRow("sensors 101, derating") << 101 << 0 << sensorRows(pin20, off, pin22) + active + QStringList{derating}
                                           << "55 °C";
    QTest::addRow("sensors 101, hysteresis") << 101 << 1 << sensorRows(pin20, off, pin22) + active + QStringList{hysteresis}
                                             << "55 °C";
    // The value 10 stands for the digits 010, so sensor 2 alone is active. Reduction 3 gives the
    // same text as 1, which shows that other values than 1 also mean hysteresis.
    QTest::addRow("sensor 2 alone, reduction 3 is hysteresis")
        << 10 << 3 << sensorRows(off, pin21, off) + active + QStringList{hysteresis} << "55 °C";
    // Without a sensor nothing can be compensated or reduced, so the values turn to N/A, and the
    // single "Current Reduction:" row replaces the derating or hysteresis row even though the
    // reduction mode is set to 1.
    QTest::addRow("sensors 0") << 0 << 1
                               << sensorRows(off, off, off)
                                      + QStringList{"Temp. Coeff. Gassing Voltage:|N/A",
                                                    "Reference Temp. for Voltages:|N/A", "Current Reduction:|N/A"}
                               << "N/A";
    // 250 is not made of the digits 0 and 1 alone; the sheet treats it as all three sensors
    // active.
    QTest::addRow("sensors 250 count as 111") << 250 << 0 << sensorRows(pin20, pin21, pin22) + active + QStringList{derating}
                                              << "55 °C";
}

void TestDataSheet::temperatureAndLimits()
{
    QFETCH(int, sensors);
    QFETCH(int, reduction);
    QFETCH(QStringList, temperatureRows);
    QFETCH(QString, maxTemperature);
    Sheet sheet;
    sheet.put(kParTempSensors, sensors);
    sheet.put(kParReductionMode, reduction);
    QVERIFY(sheet.print());
    QCOMPARE(sheet.rowsUnder(QStringLiteral("Battery Temperature Handling")), temperatureRows);
    // Only the temperature limit depends on the sensors. The voltage, charge and time limits must
    // print the same values in every case.
    const QStringList limits{"Max. Battery Temperature:|" + maxTemperature, "Max. Battery Voltage:|90 V",
                             "Max. Battery Charge:|125 Ah", "Max. Charging Time:|24 h"};
    QCOMPARE(sheet.rowsUnder(QStringLiteral("Emergency Shutdown Limits")), limits);
}

void TestDataSheet::numberTextsOnTheSheet_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::addRow("row 21 at 30, scale -100") << 21 << 30 << english << "Temp. Coeff. Gassing Voltage:" << kDefaultGassingCoefficient;
    // 0 divided by -100 is a negative zero in floating point, which must not reach the sheet as
    // "-0".
    QTest::addRow("row 21 at 0: no minus zero") << 21 << 0 << english << "Temp. Coeff. Gassing Voltage:" << "0 %/°C";
    QTest::addRow("row 38 at 1440, scale 60") << 38 << 1440 << english << "Max. Charging Time:" << "24 h";
    // 1441 / 60 = 24.01666..., rounded to fifteen significant digits: two before the decimal point
    // and thirteen after it.
    QTest::addRow("row 38 at 1441: fifteen digits")
        << 38 << 1441 << english << "Max. Charging Time:" << "24.0166666666667 h";
    QTest::addRow("row 20 at 1440, scale 20") << 20 << 1440 << english << "Nominal Battery Voltage:" << "72 V";
    // 1441 / 20 = 72.05, printed with the decimal comma of the German locale. The label stays
    // English, since the locale changes numbers only.
    QTest::addRow("German: row 20 at 1441") << 20 << 1441 << german << "Nominal Battery Voltage:" << "72,05 V";
    QTest::addRow("German: row 21 at 30") << 21 << 30 << german << "Temp. Coeff. Gassing Voltage:" << "-0,3 %/°C";
    QTest::addRow("German: row 23 at 51") << 23 << 51 << german << "Reference Temp. for Voltages:" << "25,5 °C";
    QTest::addRow("German: firmware 9.99") << 6 << 999 << german << "Firmware Version: " << "9,99";
    // One value cell with two numbers in it: raw 250 becomes -2,5, while the rest of the text,
    // including the comma between the two parts, stays as it is in English.
    QTest::addRow("German: row 30 at 250") << 30 << 250 << german << "Battery Temp. Derating:"
                                           << "-2,5 A/°C,  0 A at 50 °C";
}

void TestDataSheet::numberTextsOnTheSheet()
{
    QFETCH(int, id);
    QFETCH(int, raw);
    QFETCH(QLocale, locale);
    QFETCH(QString, label);
    QFETCH(QString, value);
    Sheet sheet;
    // Switches sensor 1 on. With no sensor active the temperature rows would print N/A, and the
    // rows for ids 21, 23 and 30 would have no number to compare.
    sheet.put(kParTempSensors, 100);
    sheet.put(id, raw);
    sheet.locale = locale;
    QVERIFY(sheet.print());
    QCOMPARE(sheet.valueOf(label), value);
}

void TestDataSheet::numberTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("single");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    // The next rows come in pairs: the same value with the fifteen digits of a double and with the
    // seven digits of a single.
    QTest::addRow("1/3") << 1.0 / 3 << false << c << "0.333333333333333";
    QTest::addRow("1/3 single") << 1.0 / 3 << true << c << "0.3333333";
    QTest::addRow("2/3 rounds") << 2.0 / 3 << false << c << "0.666666666666667";
    QTest::addRow("2/3 single rounds") << 2.0 / 3 << true << c << "0.6666667";
    // The sum is 0.30000000000000004 as a double; rounding to fifteen digits removes the error,
    // and trailing zeros are dropped.
    QTest::addRow("0.1 + 0.2") << 0.1 + 0.2 << false << c << "0.3";
    QTest::addRow("-0.33 single") << -0.33 << true << c << "-0.33";
    QTest::addRow("1441/60 single") << 1441.0 / 60 << true << c << "24.01667";
    // The value is about 3.05e-05. It must be written out in full, and the zeros behind the
    // decimal point do not count towards the fifteen digits.
    QTest::addRow("1/32767: no exponent") << 1.0 / 32767 << false << c << "0.0000305185094759972";
    // The German locale would group this as 65.535, which could be read as a fraction, so the
    // grouping sign must be absent.
    QTest::addRow("65535: no grouping") << 65535.0 << false << german << "65535";
    // Eighteen digits before the decimal point: the first fifteen are kept and rounded, and the
    // rest are filled with zeros to keep the size of the number.
    QTest::addRow("large whole number") << 123456789012345678.0 << false << c << "123456789012346000";
    QTest::addRow("9.9999999999999999 carries") << 9.99999999999999999 << false << c << "10";
    QTest::addRow("minus zero") << -0.0 << false << c << "0";
    QTest::addRow("minus zero single") << -0.0 << true << c << "0";
    QTest::addRow("German -1.5") << -1.5 << false << german << "-1,5";
    QTest::addRow("German 0.05 single") << 0.05 << true << german << "0,05";
}

void TestDataSheet::numberTexts()
{
    QFETCH(double, value);
    QFETCH(bool, single);
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QCOMPARE(single ? SheetSingleText(value, locale) : SheetNumberText(value, locale), text);
}

void TestDataSheet::titleAndHeadings_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("gapAbove");
    // The gap is measured from the end of the line before the heading to the y of the heading. The
    // 12 pt headings stand 200 twips below the text before them and the 11 pt ones 75; this first
    // one follows the title block directly.
    QTest::addRow("Charger Hardware") << "Charger Hardware" << 12 << 0.0;
    QTest::addRow("Charger Program") << "Charger Program" << 12 << 200.0;
    QTest::addRow("Battery Temperature Handling") << "Battery Temperature Handling" << 11 << 75.0;
    QTest::addRow("Emergency Shutdown Limits") << "Emergency Shutdown Limits" << 11 << 75.0;
    QTest::addRow("Charging Profile") << "Charging Profile" << 11 << 75.0;
    QTest::addRow("Notes") << "Notes" << 12 << 200.0;
}

void TestDataSheet::titleAndHeadings()
{
    QFETCH(QString, heading);
    QFETCH(int, size);
    QFETCH(double, gapAbove);
    Sheet sheet;
    // Gives the sheet a Notes part, which one of the rows looks for.
    sheet.comment = QStringLiteral("note");
    QVERIFY(sheet.print());
    const QList<PrintedItem> &items = sheet.items();

    // The title block is the same on every sheet.
    QCOMPARE(items[0].text, QStringLiteral("OMVIK ZLT5 Individual Specifications"));
    QCOMPARE(items[0].page, 1);
    QCOMPARE(items[0].x, 800.0);
    QCOMPARE(items[0].y, 1000.0);
    QCOMPARE(items[0].size, 20);
    QVERIFY(items[0].bold);
    QCOMPARE(items[1].text, QString()); // the empty line keeps the title font, at the left edge
    QCOMPARE(items[1].x, 0.0);
    QCOMPARE(items[1].y, 1000 + kTitle);
    QCOMPARE(items[1].size, 20);
    QCOMPARE(items[2].text, QStringLiteral("Customer:"));
    // Two title lines and a gap of 50: 1000 + 2 * 480 + 50 = 2010.
    QCOMPARE(items[2].y, 1000 + 2 * kTitle + 50);
    QCOMPARE(items[2].size, 11);
    QVERIFY(!items[2].bold);
    QCOMPARE(items[3].text, QStringLiteral("Date:           Created:        Checked:"));
    QCOMPARE(items[3].x, 4900.0);
    // Items 2 to 4 are the three columns of the customer row, and these are the two blank lines
    // below it. They start at x = 0 because a finished line returns x to the left edge, and at y =
    // 2010 + 250 and 2010 + 500.
    for (int i : {5, 6}) {
        QCOMPARE(items[i].text, QString());
        QCOMPARE(items[i].x, 0.0);
        QCOMPARE(items[i].y, items[2].y + (i - 4) * kText);
    }

    const qsizetype at = sheet.indexOf(heading);
    // The index must be above 0, not just found, because the item before the heading is read
    // below.
    QVERIFY(at > 0);
    const PrintedItem &h = items[at];
    QCOMPARE(h.page, 1);
    QCOMPARE(h.x, 800.0);
    QCOMPARE(h.size, size);
    QVERIFY(h.bold);
    QCOMPARE(h.y - lineEnd(items[at - 1]), gapAbove);
    // The text below a heading is in the plain font again.
    QCOMPARE(items[at + 1].size, 11);
    QVERIFY(!items[at + 1].bold);
}

void TestDataSheet::sheetRowColumns_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<double>("startY");
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<QList<double>>("ys");
    // The fourth text decides the layout. It is empty here, so the row has three columns and the
    // fifth text "e" is not printed at all.
    QTest::addRow("three columns") << QStringList{"a", "b", "c", "", "e"} << 1000.0
                                   << QList<double>{800, 4900, 9150} << QList<double>{1050, 1050, 1050};
    // With a fourth text the row has five columns, and empty texts are still printed at their
    // places. The y of 1050 is the start of 1000 plus the 50 twips that a row leaves above itself.
    QTest::addRow("five columns") << QStringList{"a", "b", "", "d", ""} << 1000.0
                                  << QList<double>{800, 2500, 6500, 9900, 10700}
                                  << QList<double>{1050, 1050, 1050, 1050, 1050};
    QTest::addRow("all empty") << QStringList{"", "", "", "", ""} << 2000.0 << QList<double>{800, 4900, 9150}
                               << QList<double>{2050, 2050, 2050};
    // The first text keeps the fraction; the others stand on the nearest whole twip.
    QTest::addRow("fractional y") << QStringList{"a", "b", "c", "", ""} << 1000.7 << QList<double>{800, 4900, 9150}
                                  << QList<double>{1050.7, 1051, 1051};
    // 1050.5 lies exactly between two whole twips and goes to the even one, 1050; rounding halves
    // up would give 1051.
    QTest::addRow("fractional y, halves to even") << QStringList{"a", "b", "c", "", ""} << 1000.5
                                                  << QList<double>{800, 4900, 9150} << QList<double>{1050.5, 1050, 1050};
}

void TestDataSheet::sheetRowColumns()
{
    QFETCH(QStringList, texts);
    QFETCH(double, startY);
    QFETCH(QList<double>, xs);
    QFETCH(QList<double>, ys);
    RecordingPrinter printer;
    setTestLineHeights(printer);
    printer.setFontSize(11);
    // An x that belongs to no column: the row has to set the x of its first text itself and not go
    // on from where the printer stands.
    printer.setCurrentX(123);
    printer.setCurrentY(startY);
    PrintSheetRow(printer, texts[0], texts[1], texts[2], texts[3], texts[4]);
    const QList<PrintedItem> &items = printer.items();
    QCOMPARE(items.size(), xs.size());
    for (int i = 0; i < xs.size(); ++i) {
        QCOMPARE(items[i].text, texts[i]);
        QCOMPARE(items[i].x, xs[i]);
        QCOMPARE(items[i].y, ys[i]);
    }
    // The next line starts below the last text and not below the first. From 1000.7 that is 1051 +
    // 250 = 1301, so the fraction is gone after one row.
    QCOMPARE(printer.currentY(), ys.last() + kText);
}

void TestDataSheet::sectionsUpToTheFirstWithoutConditions_data()
{
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QStringList>("rows");
    const QString until = QStringLiteral("|until|");
    const QString last = QStringLiteral("| |");
    // The first arg() fills both places marked %1, and the ".5" behind %2 is plain text. Section 1
    // gives "max. Current [A]: 1" and "max. Voltage [V]: 51.5".
    const auto section = [](int s, const QString &tail) {
        return QStringLiteral("Section %1:|max. Current [A]: %1|max. Voltage [V]: %2.5").arg(s).arg(50 + s) + tail;
    };
    // Raw 50 on scale 20 gives 2.5. The two bars in a row mark the empty third column, and the
    // link text is added by each case.
    const QString condition = QStringLiteral(" |-Charging current below  [A]||2.5|");
    // A section without conditions is printed, since charging ends there, but without "until" and
    // with nothing after it. Sections 3 to 7 must be missing although they have conditions.
    QTest::addRow("second without") << QList<int>{1, 0, 1, 1, 1, 1, 1}
                                    << QStringList{section(1, until), condition + u' ', section(2, last)};
    QTest::addRow("first without") << QList<int>{0, 1, 1, 1, 1, 1, 1} << QStringList{section(1, last)};
    QStringList all;
    for (int s = 1; s <= 7; ++s)
        all << section(s, until) << condition + u' ';
    QTest::addRow("all seven with conditions") << QList<int>{1, 1, 1, 1, 1, 1, 1} << all;
    // A section has rows for five conditions; a larger count read from a file prints those five.
    QStringList five{section(1, until)};
    // The test sets no link values, so the links between conditions read OR. The fifth row has a
    // blank link, because no printed condition follows it.
    for (int k = 1; k <= 5; ++k)
        five << condition + (k < 5 ? QStringLiteral("OR") : QStringLiteral(" "));
    // After the five rows the sheet goes on to section 2 as usual, and the count of 0 there ends
    // the list.
    QTest::addRow("count above five") << QList<int>{9, 0, 0, 0, 0, 0, 0} << five + QStringList{section(2, last)};
}

void TestDataSheet::sectionsUpToTheFirstWithoutConditions()
{
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, rows);
    Sheet sheet;
    sheet.printer.setPageHeight(100000); // one page: only the rows matter here
    for (int s = 1; s <= 7; ++s) {
        const int base = SectionBaseId(s);
        sheet.put(base + kSecForwardCount, counts[s - 1]);
        sheet.put(base + kSecMaxCurrent, 20 * s);
        // For section 1 this is 20 * 51 + 10 = 1030, which scale 20 turns into 51.5.
        sheet.put(base + kSecMaxVoltage, 20 * (50 + s) + 10);
        // Fills all five conditions in every section, whatever its count, so that the count alone
        // decides how many rows are printed. A condition takes three values in a row: type, limit
        // and link.
        for (int k = 0; k < kConditionsPerSection; ++k) {
            sheet.put(base + kSecFirstCondition + 3 * k, 30); // charging current below, scale 20
            sheet.put(base + kSecFirstCondition + 3 * k + 1, 50);
        }
    }
    QVERIFY(sheet.print());
    QCOMPARE(sheet.rowsUnder(QStringLiteral("Charging Profile")), rows);
}

void TestDataSheet::conditionRows()
{
    Sheet sheet;
    // The window may show German; the sheet's captions and links stay English.
    sheet.capsule.condTypes().InitCondTypeTable(Language(Language::kGerman));
    const int base = SectionBaseId(1);
    sheet.put(base + kSecForwardCount, 3);
    // Raw 250 and 1150 on scale 20 print as 12.5 and 57.5.
    sheet.put(base + kSecMaxCurrent, 250);
    sheet.put(base + kSecMaxVoltage, 1150);
    sheet.put(base + kSecFirstCondition, 10); // charging voltage above, scale 20
    // The scale belongs to the condition type: 1151 on scale 20 prints as 57.55, the 90 of the
    // time condition below stays 90, and 25 for the current becomes 1.25.
    sheet.put(base + kSecFirstCondition + 1, 1151);
    sheet.put(base + kSecFirstCondition + 2, 1); // AND
    sheet.put(base + kSecFirstCondition + 3, 41); // section time above, scale 1
    sheet.put(base + kSecFirstCondition + 4, 90);
    sheet.put(base + kSecFirstCondition + 5, 0); // OR
    sheet.put(base + kSecFirstCondition + 6, 30); // charging current below, scale 20
    sheet.put(base + kSecFirstCondition + 7, 25);
    sheet.put(base + kSecFirstCondition + 8, 1); // link behind the last condition: not printed
    // Type codes from a foreign file: none has a caption, whatever text stands at its number.
    const int foreign = SectionBaseId(2);
    sheet.put(foreign + kSecForwardCount, 3);
    sheet.put(foreign + kSecFirstCondition, 0);
    sheet.put(foreign + kSecFirstCondition + 3, 77);
    sheet.put(foreign + kSecFirstCondition + 6, 65436); // -100 in 16 bits: text 1200 ("Charging profile")
    QVERIFY(sheet.print());
    // The extra parentheses around the list keep the commas in its braces from being read as
    // further macro arguments. Section 3 has no conditions and therefore ends the sheet's list.
    QCOMPARE(sheet.rowsUnder(QStringLiteral("Charging Profile")),
             (QStringList{"Section 1:|max. Current [A]: 12.5|max. Voltage [V]: 57.5|until|",
                          " |-Charging voltage above  [V]||57.55|AND",
                          " |-Charging time of this section above  [Min]||90|OR",
                          " |-Charging current below  [A]||1.25| ",
                          "Section 2:|max. Current [A]: 0|max. Voltage [V]: 0|until|",
                          " |-unknown type 0||0|OR",
                          " |-unknown type 77||0|OR",
                          " |-unknown type 65436||0| ",
                          "Section 3:|max. Current [A]: 0|max. Voltage [V]: 0| |"}));

    // Section rows stand 50 twips further apart than other rows; conditions follow without a gap.
    const qsizetype at = sheet.indexOf(QStringLiteral("Section 1:"));
    const QList<PrintedItem> &items = sheet.items();
    // 100 is the 50 that a section leaves before its row plus the 50 inside every row. The
    // condition row, five items further on, has the inner 50 only.
    QCOMPARE(items[at].y, lineEnd(items[at - 1]) + 100);
    QCOMPARE(items[at + 5].y, lineEnd(items[at]) + 50);
    const QList<double> columns{800, 2500, 6500, 9900, 10700};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(items[at + 5 + i].x, columns[i]);
        QCOMPARE(items[at + 5 + i].y, items[at + 5].y);
        QCOMPARE(items[at + 5 + i].size, 11);
        QVERIFY(!items[at + 5 + i].bold);
    }
}

void TestDataSheet::notes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<NotesRows>("rows");
    const QString letters200 = QString(200, u'x');
    const QString forty = QString(40, u'w');
    const QString spaced = QStringLiteral("ab ").repeated(26); // 78 characters, ends in a space
    // A TAB moves on to the second column and CR LF ends the row, which leaves the second column
    // of the next row empty.
    QTest::addRow("A TAB B CR LF C") << "A\tB\r\nC" << NotesRows{{"A", "B"}, {"C", ""}};
    // One more row is printed after the last character, so a text that ends in CR LF gives an
    // empty row at the end.
    QTest::addRow("ending in CR LF") << "one\r\ntwo\r\n" << NotesRows{{"one", ""}, {"two", ""}, {"", ""}};
    // The first row holds 81 characters and a hyphen, later ones 75 and a hyphen: 81 + 75 + 44 =
    // 200.
    QTest::addRow("200 letters") << letters200
                                 << NotesRows{{QString(81, u'x') + u'-', ""}, {QString(75, u'x') + u'-', ""},
                                              {QString(44, u'x'), ""}};
    // There are just two text columns, so a second TAB in a row becomes a space.
    QTest::addRow("abc TAB def TAB ghi") << "abc\tdef\tghi" << NotesRows{{"abc", "def ghi"}};
    QTest::addRow("TABs in a row count once") << "a\t\t\tb" << NotesRows{{"a", "b"}};
    // After forty letters the first column reaches too far for a second one, so the TAB starts a
    // new row instead. The next case shows that thirty-one letters still leave room.
    QTest::addRow("forty letters TAB one more") << forty + "\tz" << NotesRows{{forty, ""}, {"z", ""}};
    QTest::addRow("thirty-one letters TAB") << QString(31, u'v') + "\tz" << NotesRows{{QString(31, u'v'), "z"}};
    // The 78 characters and "cde" fill the 81 places. The break falls inside a word, so a hyphen
    // is added, although there are spaces earlier in the row: text is not moved back to the last
    // space.
    QTest::addRow("break inside a word after spaces")
        << spaced + "cdefgh" << NotesRows{{spaced + "cde-", ""}, {"fgh", ""}};
    // The character that no longer fits is a space. The break needs no hyphen, and the space is
    // dropped instead of starting the next row.
    QTest::addRow("break at a space") << QString(81, u'x') + " yz" << NotesRows{{QString(81, u'x'), ""}, {"yz", ""}};
    // Here the space is the 81st character and stays at the end of the row, again without a
    // hyphen.
    QTest::addRow("break after a space") << QString(80, u'x') + " yz"
                                         << NotesRows{{QString(80, u'x') + u' ', ""}, {"yz", ""}};
    // The second column holds 44 characters and a hyphen. What is left goes on in the first column
    // of the next row.
    QTest::addRow("second column full") << "a\t" + QString(45, u'y')
                                        << NotesRows{{"a", QString(44, u'y') + u'-'}, {"y", ""}};
    // The shorter limit applies from the second row on, also when the first row was ended by CR LF
    // and not by wrapping.
    QTest::addRow("later rows hold 75") << "r\r\n" + QString(76, u'x')
                                        << NotesRows{{"r", ""}, {QString(75, u'x') + u'-', ""}, {"x", ""}};
}

void TestDataSheet::notes()
{
    QFETCH(QString, text);
    QFETCH(NotesRows, rows);
    RecordingPrinter printer;
    setTestLineHeights(printer);
    printer.setFontSize(11);
    printer.setCurrentY(3000);
    PrintNotesText(printer, text);
    QCOMPARE(notesRows(printer), rows);
    // Three items for each row exactly; this catches a stray item at the end that notesRows would
    // leave out.
    QCOMPARE(printer.items().size(), rows.size() * 3);
}

void TestDataSheet::notesRowPositions()
{
    Sheet sheet;
    sheet.comment = QStringLiteral("A\tB\r\nC");
    QVERIFY(sheet.print());
    const qsizetype notes = sheet.indexOf(QStringLiteral("Notes"));
    QVERIFY(notes > 0);
    const QList<PrintedItem> &items = sheet.items();
    // Two rows of three columns and nothing behind them: the notes are the last thing on the
    // sheet.
    QCOMPARE(items.size(), notes + 1 + 6);
    // 25 twips between the heading and the notes, and the 50 that a row leaves above itself.
    // Further rows follow at 250 + 50 = 300.
    const double firstRow = lineEnd(items[notes]) + 25 + 50;
    const QList<double> xs{800, 4900, 9150};
    for (int i = 0; i < 6; ++i) {
        const PrintedItem &item = items[notes + 1 + i];
        QCOMPARE(item.x, xs[i % 3]);
        QCOMPARE(item.y, firstRow + (i / 3) * (kText + 50));
        QCOMPARE(item.size, 11);
        QVERIFY(!item.bold);
    }
}

void TestDataSheet::pageBreaks_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<double>("room");
    QTest::addColumn<bool>("newPage");
    // The limit itself still fits: with exactly 2500 twips left the section stays on the page, and
    // half a twip less moves it to the next one. The notes do the same at 1500.
    QTest::addRow("section, 2500 left") << "section" << 2500.0 << false;
    QTest::addRow("section, 2499.5 left") << "section" << 2499.5 << true;
    QTest::addRow("notes, 1500 left") << "notes" << 1500.0 << false;
    QTest::addRow("notes, 1499.5 left") << "notes" << 1499.5 << true;
}

void TestDataSheet::pageBreaks()
{
    QFETCH(QString, part);
    QFETCH(double, room);
    QFETCH(bool, newPage);
    const bool section = part == QStringLiteral("section");
    const QString first = section ? QStringLiteral("Section 1:") : QStringLiteral("Notes");
    // The y where the part starts, from a sheet on a page tall enough for everything.
    Sheet tall;
    tall.comment = QStringLiteral("n");
    // Mode 0 prints the sections. Mode 1 leaves them out, so no page break of a section can come
    // before the notes.
    tall.put(kParOperationMode, section ? 0 : 1);
    tall.printer.setPageHeight(100000);
    QVERIFY(tall.print());
    const qsizetype at = tall.indexOf(first);
    QVERIFY(at > 0);
    // The y at which the sheet checks the room for the part, taken from the end of the line before
    // it.
    const double start = lineEnd(tall.items()[at - 1]);

    Sheet sheet;
    sheet.comment = tall.comment;
    sheet.put(kParOperationMode, section ? 0 : 1);
    // The room left below that point is then exactly the room of the test row. This holds because
    // both sheets have the same content up to there.
    sheet.printer.setPageHeight(start + room);
    QVERIFY(sheet.print());
    const PrintedItem &item = sheet.items()[sheet.indexOf(first)];
    QCOMPARE(item.page, newPage ? 2 : 1);
    QCOMPARE(item.x, 800.0);
    const double gap = section ? 100 : 200; // section: 50 before it and 50 in the row; notes: 200
    // On a new page y starts at 1000 and the gap is still added, so a section lands at 1100 and
    // the notes heading at 1200.
    QCOMPARE(item.y, (newPage ? 1000 : start) + gap);
    // The break comes directly before the part; the line above it stays on the first page.
    QCOMPARE(sheet.items()[sheet.indexOf(first) - 1].page, 1);
}

void TestDataSheet::sectionsAcrossPages()
{
    // Seven sections of five conditions and sixty lines of notes run over several pages.
    Sheet sheet;
    for (int s = 1; s <= 7; ++s)
        sheet.put(SectionBaseId(s) + kSecForwardCount, 5);
    sheet.comment = QString(40, u'c').append(QStringLiteral("\r\n")).repeated(60);
    QVERIFY(sheet.print());
    const QList<PrintedItem> &items = sheet.items();
    const qsizetype notes = sheet.indexOf(QStringLiteral("Notes"));
    QVERIFY(notes > 0);
    const qsizetype lastNotesRow = items.size() - 3; // printed after the last character: no room check
    struct Rule
    {
        double room;  // a new page starts when less than this is left below y
        double shift; // y at the check, from the end of the line before
        double gap;   // from y at the check to the item
    };
    int sectionRows = 0;
    int notesRows = 0;
    for (qsizetype i = 1; i < items.size(); ++i) {
        const PrintedItem &item = items[i];
        const PrintedItem &before = items[i - 1];
        // Stays empty for an item that may not start a page, such as a condition row or a further
        // column. Conditions need no check of their own: with these heights a section takes at
        // most 100 + 250 + 5 * 300 = 1850 twips, less than the 2500 asked for at its start.
        std::optional<Rule> rule;
        if (item.x == 800 && item.text.startsWith(QStringLiteral("Section ")))
            rule = Rule{2500, 0, 100}, ++sectionRows;
        else if (i == notes)
            rule = Rule{1500, 0, 200};
        else if (i > notes && i < lastNotesRow && item.x == 800)
            rule = Rule{1200, i == notes + 1 ? 25.0 : 0.0, 50}, ++notesRows;
        if (!rule) {
            QCOMPARE(item.page, before.page);
            continue;
        }
        // Rebuilds the y that the sheet had at its check from the item before. The 25 twips below
        // the Notes heading are already in it, so they are lost when the first notes row moves to
        // a new page.
        const double y = lineEnd(before) + rule->shift;
        const bool breaks = sheet.printer.pageHeight() - y < rule->room;
        QCOMPARE(item.page, before.page + (breaks ? 1 : 0));
        QCOMPARE(item.y, (breaks ? 1000 : y) + rule->gap);
    }
    // The counts show that the rules above were really applied: seven sections and sixty of the
    // sixty-one notes rows, the last one being left out on purpose.
    QCOMPARE(sectionRows, 7);
    QCOMPARE(notesRows, 60);
    // Makes sure that the text is long enough to cause page breaks; on a single page the loop
    // would check few of the rules.
    QVERIFY(sheet.printer.pageCount() >= 3);
}

// The result of the print job comes from the end of the job. A failure there must reach the
// caller, and the job must be ended once in both cases, not tried again.
void TestDataSheet::failedJobIsReported()
{
    Sheet sheet;
    sheet.printer.setEndResult(false);
    QVERIFY(!sheet.print());
    QCOMPARE(sheet.printer.endCount(), 1);

    Sheet good;
    QVERIFY(good.print());
    QCOMPARE(good.printer.endCount(), 1);
}

void TestDataSheet::layoutJson()
{
    RecordingPrinter printer;
    printer.setPageHeight(15840);
    printer.setLineHeight(20, true, 461);
    printer.setLineHeight(11, false, 253.5);
    printer.setFontSize(20);
    printer.setFontBold(true);
    printer.setCurrentX(800);
    printer.setCurrentY(1000);
    printer.printLine(QStringLiteral("Title"));
    printer.setFontSize(11);
    printer.setFontBold(false);
    // An empty line is recorded as an item too, at x = 0 and y = 1000 + 461 = 1461, and the plain
    // 11 pt font set just before applies to it.
    printer.printLine(QString());
    printer.newPage();
    printer.setCurrentX(4900);
    printer.setCurrentY(1050);
    // Quotes, a TAB, a backslash and a character outside ASCII have to come back unchanged after
    // the JSON is written and parsed again.
    printer.printLine(QStringLiteral("say \"25 °C\"\t\\"));

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(SheetLayoutJson(printer), &error);
    // Checked before the content, because a document that failed to parse gives an empty object
    // and would show misleading differences below.
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject root = doc.object();
    QCOMPARE(root.value("pageHeight").toDouble(), 15840.0);
    const QJsonArray heights = root.value("lineHeights").toArray();
    QCOMPARE(heights.size(), 2);
    QCOMPARE(heights[0].toObject(), (QJsonObject{{"size", 20}, {"bold", true}, {"twips", 461}}));
    QCOMPARE(heights[1].toObject(), (QJsonObject{{"size", 11}, {"bold", false}, {"twips", 253.5}}));
    const QJsonArray items = root.value("items").toArray();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0].toObject(),
             (QJsonObject{{"page", 1}, {"x", 800}, {"y", 1000}, {"size", 20}, {"bold", true}, {"text", "Title"}}));
    QCOMPARE(items[1].toObject(),
             (QJsonObject{{"page", 1}, {"x", 0}, {"y", 1461}, {"size", 11}, {"bold", false}, {"text", ""}}));
    QCOMPARE(items[2].toObject(), (QJsonObject{{"page", 2}, {"x", 4900}, {"y", 1050}, {"size", 11}, {"bold", false},
                                               {"text", QStringLiteral("say \"25 °C\"\t\\")}}));
}

namespace {

/// The printer under a recording: a page device with its own line height per font (10 twips per point,
/// one more when bold) and a short page, so the sheet runs over several pages.
class FixedLinePrinter : public RecordingPrinter
{
public:
    // Gives 110 and 111 twips for 11 pt, 120 and 121 for 12 pt, and 200 and 201 for 20 pt, so each
    // font can be told from its line height. They differ from the usual test heights on purpose:
    // the recording must take them from here.
    FixedLinePrinter()
    {
        for (int size : {11, 12, 20})
            for (bool bold : {false, true})
                setLineHeight(size, bold, 10 * size + (bold ? 1 : 0));
        setPageHeight(8000);
    }
};

} // namespace

// The outer printer records and passes the calls on to the wrapped one. No line heights are set on
// the outer printer, so equal positions show that it follows the wrapped printer.
void TestDataSheet::recordingAroundAnotherPrinter()
{
    FixedLinePrinter target;
    RecordingPrinter recording(&target);
    Sheet sheet;
    sheet.comment = QString(40, u'c').append(QStringLiteral("\r\n")).repeated(60);
    QVERIFY(PrintDataSheet(recording, sheet.capsule, sheet.comment, sheet.fileName, sheet.locale));

    // Every call reached the wrapped printer, and the recording agrees with it item for item.
    QCOMPARE(target.endCount(), 1);
    // The sizes are compared first, so that the loop can use one index for both lists.
    QCOMPARE(recording.items().size(), target.items().size());
    for (qsizetype i = 0; i < target.items().size(); ++i) {
        const PrintedItem &a = recording.items()[i];
        const PrintedItem &b = target.items()[i];
        QCOMPARE(a.text, b.text);
        QCOMPARE(a.page, b.page);
        QCOMPARE(a.x, b.x);
        QCOMPARE(a.y, b.y);
        QCOMPARE(a.size, b.size);
        QCOMPARE(a.bold, b.bold);
    }
    QVERIFY(target.pageCount() > 1);
    QCOMPARE(recording.pageCount(), target.pageCount());
    QCOMPARE(recording.pageHeight(), 8000.0);
    // The line heights are the wrapped printer's, learnt from the steps of y.
    QCOMPARE(recording.usedLineHeights().size(), 4);
    // The four fonts are 11 pt plain and bold, 12 pt bold and 20 pt bold. For 11 pt bold the value
    // is 10 * 11 + 1 = 111.
    for (const LineHeight &h : recording.usedLineHeights())
        QCOMPARE(h.twips, 10.0 * h.size + (h.bold ? 1 : 0));

    // A failure of the wrapped printer must come through the recording, which has no end result of
    // its own set. The empty comment and file name do not matter here.
    FixedLinePrinter failing;
    failing.setEndResult(false);
    RecordingPrinter failingRecording(&failing);
    QVERIFY(!PrintDataSheet(failingRecording, sheet.capsule, {}, {}, sheet.locale));
}

// Runs without a GUI application, which is enough because the printers here only record. The moc
// file has to be included below, since the class with Q_OBJECT is declared in a source file and
// not in a header.
QTEST_GUILESS_MAIN(TestDataSheet)
#include "tst_data_sheet.moc"
