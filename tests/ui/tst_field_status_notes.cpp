// What the main window's numeric fields tell the user about their range: the range in the tooltip and,
// while a field has the focus, in the status line; a note when a typed value was set to a limit.
#include "program_settings_for_tests.h"
#include "main_window_fixture.h"
#include "section_values.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

using namespace kw;
using namespace kw::test;

namespace {

// Plain ints, because QTest wants a streamed value to have exactly the type of its column.
constexpr int kEnglish = Language::kEnglish;
constexpr int kGerman = Language::kGerman;

/// Section 1 with three forward conditions: charging voltage above, battery temperature above and
/// section time above; their thresholds take the scales 20, 2 and 1.
QByteArray profileWithConditions(int reductionMode = 0)
{
    // The count of 3 must match the type slots filled below it. The threshold of slot n is the raw
    // value valueId(1, n), edited in the field BedVorwWert_n.
    return profileText({{kParReductionMode, reductionMode},
                        {sectionId(1, kSecForwardCount), 3},
                        {typeId(1, 1), kCondVoltageAbove},
                        {typeId(1, 2), kCondTemperatureAbove},
                        {typeId(1, 3), kCondSectionTimeAbove}});
}

// Keyboard focus takes effect only in an active window, so the tests require this to succeed
// before they type or move the focus. False means that the window could not be shown or did not
// become active in time.
bool activate(const MainWindowFixture &f)
{
    if (!f.showWindow())
        return false;
    QApplication::setActiveWindow(f.window.get());
    return QTest::qWaitForWindowActive(f.window.get());
}

} // namespace

// Each test runs once per row of its _data function and builds a new fixture for it, so no value,
// focus or status message carries over from one row to the next.
class TestFieldStatusNotes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useProgramSettings(); }
    void typedValueOutsideTheRange_data();
    void typedValueOutsideTheRange();
    void rangeInTooltipAndStatusLine_data();
    void rangeInTooltipAndStatusLine();
    void valueFromFileOutsideTheRangeStaysMarked_data();
    void valueFromFileOutsideTheRangeStaysMarked();
};

// Each row types a text into one field and names the raw value and status message expected
// afterwards. Raw values are the shown values times the field's scale: 600.0 V at scale 20 is
// 12000, and 50.0 °C at scale 2 is 100. The message repeats the text as typed, but writes the
// limit with the field's decimals, its unit and the decimal mark of the language.
void TestFieldStatusNotes::typedValueOutsideTheRange_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer"); // the nominal-voltage question's button, "" where none comes
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("status");

    const QString nominal = "CWNumEdit1_0";
    // Typing 999 passes the upper limit, so 600.0 V is stored: 600 × 20 = 12000. The answer
    // confirms the question that a change of this field raises.
    QTest::addRow("nominal voltage above") << kEnglish << nominal << "999" << "btnChangeNomVolt" << int(kParNominalVoltage)
                                           << 12000 << "999 is above the highest value 600.0 V; 600.0 V is set";
    QTest::addRow("nominal voltage above, German") << kGerman << nominal << "999" << "btnChangeNomVolt"
                                                   << int(kParNominalVoltage) << 12000
                                                   << "999 liegt über dem höchsten Wert 600,0 V; 600,0 V ist eingestellt";
    // The lower limit works the same way: 12.0 × 20 = 240.
    QTest::addRow("nominal voltage below") << kEnglish << nominal << "5" << "btnChangeNomVolt" << int(kParNominalVoltage)
                                           << 240 << "5 is below the lowest value 12.0 V; 12.0 V is set";
    QTest::addRow("nominal voltage below, German") << kGerman << nominal << "5" << "btnChangeNomVolt"
                                                   << int(kParNominalVoltage) << 240
                                                   << "5 liegt unter dem niedrigsten Wert 12,0 V; 12,0 V ist eingestellt";
    // Cancel keeps the nominal voltage it had: no limit was set, so nothing is said.
    QTest::addRow("nominal voltage, question cancelled") << kEnglish << nominal << "999" << "btnCancel"
                                                         << int(kParNominalVoltage) << 1440 << "";
    // The German interface reads "60,5" as 60.5, and the note keeps the comma as typed. The limit
    // 50.0 at scale 2 is stored as 100.
    QTest::addRow("typed with a decimal comma, German") << kGerman << "CWNumEdit1_2" << "60,5" << "" << int(kParReferenceTemp)
                                                        << 100
                                                        << "60,5 liegt über dem höchsten Wert 50,0 °C; 50,0 °C ist eingestellt";
    QTest::addRow("typed with a decimal point") << kEnglish << "CWNumEdit1_2" << "60.5" << "" << int(kParReferenceTemp) << 100
                                                << "60.5 is above the highest value 50.0 °C; 50.0 °C is set";
    QTest::addRow("two decimals, negative scale") << kEnglish << "CWNumEdit1_1" << "0.5" << "" << int(kParTempCoefficient) << 0
                                                  << "0.5 is above the highest value 0.00 %/°C; 0.00 %/°C is set";
    // Limits of section fields are reported like those of the general ones; 75.0 × 20 = 1500.
    QTest::addRow("section limit") << kEnglish << "num1_1" << "80" << "" << sectionId(1, kSecMaxCurrent) << 1500
                                   << "80 is above the highest value 75.0 A; 75.0 A is set";
    // A voltage threshold is kept in 1/20 V, as a raw value the capsule holds (0..65535): that is its range.
    QTest::addRow("voltage threshold above what is kept") << kEnglish << "BedVorwWert_1" << "5000" << "" << valueId(1, 1)
                                                          << 65535 << "5000 is above the highest value 3276.75 V; 3276.75 V is set";
    QTest::addRow("negative voltage threshold, German") << kGerman << "BedVorwWert_1" << "-5" << "" << valueId(1, 1) << 0
                                                        << "-5 liegt unter dem niedrigsten Wert 0,00 V; 0,00 V ist eingestellt";
    // A value within the range is stored without a note: 250.5 × 20 = 5010.
    QTest::addRow("in range") << kEnglish << "CWNumEdit1_8" << "250.5" << "" << int(kParShutdownVoltage) << 5010 << "";
    QTest::addRow("in range, German") << kGerman << "CWNumEdit1_8" << "250,5" << "" << int(kParShutdownVoltage) << 5010 << "";
}

void TestFieldStatusNotes::typedValueOutsideTheRange()
{
    QFETCH(int, language);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(int, id);
    QFETCH(int, raw);
    QFETCH(QString, status);
    MainWindowFixture f(profileWithConditions(), language);
    QVERIFY(activate(f));
    // The answer has to be in place before typing, because the question comes up while type() is
    // still entering the value.
    if (!answer.isEmpty())
        f.answerNominalVoltage(answer);

    NumEdit *edit = f.child<NumEdit>(field);
    MainWindowFixture::type(edit, typed);
    // Rows with an answer expect exactly one question, the others none; a second one would mean
    // that setting the limit asked again.
    QCOMPARE(f.nominalVoltageDialogs, answer.isEmpty() ? 0 : 1);
    QCOMPARE(f.raw(id), raw);
    QCOMPARE(f.window->statusBar()->currentMessage(), status);
}

// Ranges carry the field's own number of decimals and its unit. The rows for CWNumEdit1_5 differ
// in the reduction mode alone, which shows that the same field changes its range with the mode.
void TestFieldStatusNotes::rangeInTooltipAndStatusLine_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("reductionMode");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("range");
    QTest::addRow("nominal voltage") << kEnglish << 0 << "CWNumEdit1_0" << "Range 12.0 … 600.0 V";
    QTest::addRow("nominal voltage, German") << kGerman << 0 << "CWNumEdit1_0" << "Bereich 12,0 … 600,0 V";
    QTest::addRow("two decimals") << kEnglish << 0 << "CWNumEdit1_1" << "Range -1.00 … 0.00 %/°C";
    QTest::addRow("hours") << kEnglish << 0 << "CWNumEdit1_11" << "Range 0.0 … 999.0 h";
    QTest::addRow("section limit") << kEnglish << 0 << "num1_2" << "Range 0.0 … 720.0 V";
    // The shared reduction rows show the range and unit of the mode's row.
    QTest::addRow("Derating row") << kEnglish << 0 << "CWNumEdit1_5" << "Range -10.0 … 0.0 A/°C";
    QTest::addRow("Hysteresis row") << kEnglish << 1 << "CWNumEdit1_5" << "Range 19.0 … 59.0 °C";
    // A threshold takes the unit of its condition type, and the range its raw values mean at its scale.
    QTest::addRow("voltage threshold") << kEnglish << 0 << "BedVorwWert_1" << "Range 0.00 … 3276.75 V";
    // The highest raw value 65535 is divided by the scale of the condition type: 65535 / 2 =
    // 32767.50 here, 65535 / 20 = 3276.75 for the voltage and 65535 / 1 for the time.
    QTest::addRow("temperature threshold") << kEnglish << 0 << "BedVorwWert_2" << "Range 0.00 … 32767.50 °C";
    QTest::addRow("temperature threshold, German") << kGerman << 0 << "BedVorwWert_2" << "Bereich 0,00 … 32767,50 °C";
    QTest::addRow("time threshold") << kEnglish << 0 << "BedVorwWert_3" << "Range 0.00 … 65535.00 min";
}

void TestFieldStatusNotes::rangeInTooltipAndStatusLine()
{
    QFETCH(int, language);
    QFETCH(int, reductionMode);
    QFETCH(QString, field);
    QFETCH(QString, range);
    MainWindowFixture f(profileWithConditions(reductionMode), language);
    QVERIFY(activate(f));
    NumEdit *edit = f.child<NumEdit>(field);
    auto *status = f.child<QLabel>("fieldRange");
    // The tooltip has to be right without any focus, so it is compared before the focus moves.
    QCOMPARE(edit->toolTip(), range);
    // Away from the first field, which has the focus at the start: no field, no range.
    f.child<QComboBox>("Reduktions_art")->setFocus(Qt::TabFocusReason);
    QCOMPARE(status->text(), QString());

    edit->setFocus(Qt::TabFocusReason);
    // Confirms that the focus really arrived; otherwise a wrong label text below could have either
    // cause.
    QVERIFY(edit->hasFocus());
    QCOMPARE(status->text(), range);
    QVERIFY(status->isVisible());
    // The range stays in sight next to a note.
    f.window->showStatusNote("a note");
    // QStatusBar hides its ordinary widgets while a temporary message is shown, but not its
    // permanent ones, so this fails if a note pushes the range out of view.
    QVERIFY(status->isVisible());
    // Leaving the field clears the range even though a note has been shown in the meantime.
    f.child<QComboBox>("Reduktions_art")->setFocus(Qt::TabFocusReason);
    QCOMPARE(status->text(), QString());
}

// The tooltip here is the warning that replaces the plain range text. The note is the one expected
// later, once a value has been typed.
void TestFieldStatusNotes::valueFromFileOutsideTheRangeStaysMarked_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("note");
    QTest::addRow("English") << kEnglish
                             << "Outside the allowed range 0.0 to 720.0; the value is saved and sent as shown."
                             << "750 is above the highest value 720.0 V; 720.0 V is set";
    QTest::addRow("German") << kGerman
                            << "Außerhalb des erlaubten Bereichs 0,0 bis 720,0; der Wert wird so gespeichert und gesendet, "
                               "wie er angezeigt wird."
                            << "750 liegt über dem höchsten Wert 720,0 V; 720,0 V ist eingestellt";
}

// A value loaded from a profile is kept even outside the range, while a typed one is set to the
// limit. The test takes one field through both cases in turn: first it is visited without a
// change, then it is typed in.
void TestFieldStatusNotes::valueFromFileOutsideTheRangeStaysMarked()
{
    QFETCH(int, language);
    QFETCH(QString, tooltip);
    QFETCH(QString, note);
    MainWindowFixture f(profileText({{kParShutdownVoltage, 16000}}), language); // 800 V
    QVERIFY(activate(f));
    NumEdit *edit = f.edit(8);
    // 16000 / 20 = 800 V lies above the limit of 720.0 V, yet loading has not changed it.
    QVERIFY(edit->outOfRange());
    QCOMPARE(edit->toolTip(), tooltip);

    // Visited and left, not typed in: the value stays, and nothing is said.
    edit->setFocus(Qt::TabFocusReason);
    // Return and the loss of focus are two ways to finish an entry. Neither may set the limit when
    // nothing was typed, or just stepping through the fields would alter the profile.
    QTest::keyClick(edit, Qt::Key_Return);
    f.edit(7)->setFocus(Qt::TabFocusReason);
    QCOMPARE(f.raw(kParShutdownVoltage), 16000);
    QCOMPARE(f.window->statusBar()->currentMessage(), QString());

    // 750 is also above the limit, but typed, so now the limit is stored: 720 × 20 = 14400.
    MainWindowFixture::type(edit, "750");
    QCOMPARE(f.raw(kParShutdownVoltage), 14400);
    QCOMPARE(f.window->statusBar()->currentMessage(), note);
    // The stored value now lies within the range, so the mark has to be gone.
    QVERIFY(!edit->outOfRange());
}

QTEST_MAIN(TestFieldStatusNotes)
#include "tst_field_status_notes.moc"
