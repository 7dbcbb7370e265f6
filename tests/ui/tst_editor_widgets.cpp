/*
 * Tests the editor's own input widgets: the numeric field NumEdit, the LED button and the
 * two-state switch. The numeric tests run on a Field, which wraps a shown edit, records its
 * changed() signals and answers its input guard. They follow a value from key, wheel, paste or
 * program call, through guard and range, to the stored number, the displayed text, the signals and
 * the hints. The button tests check that the LED only reports clicks while the switch flips
 * itself, and that both paint their state or focus.
 */
#include "led_button.h"
#include "num_edit.h"
#include "toggle_switch.h"

#include <QApplication>
#include <QClipboard>
#include <QScopedValueRollback>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>


using namespace kw;

namespace {

// The NumEdit with its style option (to find the step buttons) and its line edit open.
class ProbedEdit : public NumEdit
{
public:
    using NumEdit::initStyleOption;
    using NumEdit::lineEdit;

    // Asks the current style where it draws the button, so that the click hits it whatever the
    // style or size. The result is in the widget's own coordinates, as QTest::mouseClick expects.
    QPoint buttonCentre(QStyle::SubControl button) const
    {
        QStyleOptionSpinBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_SpinBox, &option, button, this).center();
    }
};

// A shown numeric field, 12..600 with one display decimal and value 100 unless told otherwise; it
// records changed() from the moment it is set up and counts how often its guard is asked.
struct Field
{
    // The guard reads allow each time it is asked, so a test can change the answer after
    // construction. It captures this, so a Field must not be copied or moved.
    explicit Field(double minimum = 12, double maximum = 600, double value = 100, int decimals = 1)
    {
        edit.setRange(minimum, maximum);
        edit.setDisplayDecimals(decimals);
        edit.setSingleStep(1);
        edit.setValue(value);
        edit.setInputGuard([this] {
            ++asked;
            return allow;
        });
        edit.show();
        // Setting the start value may itself have reported a change; clearing the list makes every
        // count in the tests begin at zero.
        changed.clear();
    }

    // Replaces the whole text by keys, as the user would.
    void type(const QString &text)
    {
        // The Delete makes sure the old text is gone even when the new one is empty, so type("")
        // leaves an empty field. Nothing is committed here: the tests send Enter, a step or a
        // focus change afterwards.
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, text);
    }

    // Delivers the event directly, so leaving the field can be tested without a second widget or
    // an active window.
    void focusOut()
    {
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&edit, &event);
    }

    QString text() const { return edit.text(); }

    // Must be declared before changed, whose initialiser connects to this object.
    ProbedEdit edit;
    QSignalSpy changed{&edit, &NumEdit::changed};
    bool allow = true;
    int asked = 0;
};

// An angle of 120 is one notch of an ordinary wheel, and a positive one turns it up, so the guard
// test expects a single step from 100 to 101.
void sendWheel(QWidget *widget, int angle)
{
    const QPointF pos = QRectF(widget->rect()).center();
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Builds the event by hand because the test has to set the auto-repeat flag, which separates a
// held key from several presses.
void sendKey(QWidget *widget, QEvent::Type type, Qt::Key key, bool autoRepeat)
{
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(widget, &event);
}

// Renders at the given device pixel ratio, so a ratio of 2 gives twice the pixels each way for the
// same logical size. The image starts transparent, so a centre that was not painted can't pass for
// a colour.
QColor centrePixel(QWidget &widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

enum class UserInput { Type, KeyUp, KeyPageDown, Wheel, MouseOnUpButton, PasteByKey, PasteFromMenu };

} // namespace

// Needed for the guard table, which has a column of this type. It stands outside the unnamed
// namespace because the macro needs global scope.
Q_DECLARE_METATYPE(UserInput)

class TestEditorWidgets : public QObject
{
    Q_OBJECT

private slots:
    // NumEdit
    void rangeChangeKeepsTheShownValue_data();
    void rangeChangeKeepsTheShownValue();
    void outOfRangeValueIsKeptUntilTheUserChangesIt();
    void changedReportsEveryChangeWithPrevious();
    void typedValue_data();
    void typedValue();
    void typedValueTakenOnFocusOut();
    void displayRoundsValueKeepsPrecision_data();
    void displayRoundsValueKeepsPrecision();
    void untouchedDisplayKeepsFullValue_data();
    void untouchedDisplayKeepsFullValue();
    void stepKeys_data();
    void stepKeys();
    void guard_data();
    void guard();
    void guardNotAskedForProgramOrNavigation();
    void rangeHint_data();
    void rangeHint();
    void rangeHintWhileFocused();
    void typedValueOutsideTheRangeIsNoted_data();
    void typedValueOutsideTheRangeIsNoted();

    // LedButton
    void ledClickKeepsState_data();
    void ledClickKeepsState();
    void ledKeys_data();
    void ledKeys();
    void ledPaintsItsState_data();
    void ledPaintsItsState();

    // ToggleSwitch
    void switchStates_data();
    void switchStates();
    void switchSizeFitsLongerText_data();
    void switchSizeFitsLongerText();

    // Both buttons
    void focusIsDrawn_data();
    void focusIsDrawn();
};

void TestEditorWidgets::rangeChangeKeepsTheShownValue_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<bool>("marked");
    // The field starts at 100 in 12..600. A range change never changes the value: one outside the new
    // range is shown as it is and marked, so the field shows what the profile holds.
    QTest::addRow("minimum raised above the value") << "minimum" << 150.0 << 0.0 << true;
    QTest::addRow("maximum lowered below the value") << "maximum" << 0.0 << 50.5 << true;
    QTest::addRow("range moved below the value") << "range" << 0.0 << 20.0 << true;
    QTest::addRow("range moved above the value") << "range" << 200.0 << 300.0 << true;
    QTest::addRow("minimum raised above the maximum") << "minimum" << 700.0 << 0.0 << true;
    QTest::addRow("range widened to no limit") << "range" << -1e9 << 1e9 << false;
    QTest::addRow("range narrowed around the value") << "range" << 99.0 << 101.0 << false;
}

void TestEditorWidgets::rangeChangeKeepsTheShownValue()
{
    QFETCH(QString, call);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(bool, marked);
    Field field;
    // An own tooltip is set first, to show that the range text is added to it and that it comes
    // back after the mark has gone.
    field.edit.setToolTip("own tip");
    if (call == "minimum")
        field.edit.setMinimum(low);
    else if (call == "maximum")
        field.edit.setMaximum(high);
    else
        field.edit.setRange(low, high);

    // The value, the text and the signal count all stay as they were: a new range alone must never
    // alter the profile.
    QCOMPARE(field.edit.value(), 100.0);
    QCOMPARE(field.edit.text(), "100.0");
    QCOMPARE(field.changed.count(), 0);
    QCOMPARE(field.edit.outOfRange(), marked);
    if (marked) {
        // While marked, the tooltip names both limits, written the way the field itself writes
        // numbers.
        QVERIFY2(field.edit.toolTip().contains(field.edit.textFromValue(field.edit.allowedMinimum()))
                     && field.edit.toolTip().contains(field.edit.textFromValue(field.edit.allowedMaximum())),
                 qPrintable(field.edit.toolTip()));
        QVERIFY(field.edit.palette().color(QPalette::Text) != QPalette().color(QPalette::Text));
        // Back inside the range: the mark and the field's own tooltip return.
        field.edit.setValue(field.edit.allowedMinimum());
        QVERIFY(!field.edit.outOfRange());
    }
    QCOMPARE(field.edit.toolTip(), "own tip\n" + field.edit.rangeHint());
    // The range and the values were set by the program, which needs no permission from the guard.
    QCOMPARE(field.asked, 0);
}

// A value shown outside the range stays untouched by Enter and by leaving the field; typing and
// stepping still keep new input within the range.
void TestEditorWidgets::outOfRangeValueIsKeptUntilTheUserChangesIt()
{
    Field field;
    // setValue does not clamp, so a value outside the range stays visible. Only user input is held
    // to the limits.
    field.edit.setValue(1500); // the range is 12..600
    QCOMPARE(field.edit.text(), "1500.0");
    QVERIFY(field.edit.outOfRange());
    field.edit.setFocus();
    QTest::keyClick(&field.edit, Qt::Key_Return);
    field.edit.clearFocus();
    QCOMPARE(field.edit.value(), 1500.0);

    // One step down from 1500 would be 1499, still above 600, so the step goes straight to the
    // limit.
    QTest::keyClick(&field.edit, Qt::Key_Down); // lands at the nearer limit
    QCOMPARE(field.edit.value(), 600.0);
    QVERIFY(!field.edit.outOfRange());

    field.edit.setValue(0);
    field.type("900");
    QTest::keyClick(&field.edit, Qt::Key_Return);
    QCOMPARE(field.edit.value(), 600.0);
}

void TestEditorWidgets::changedReportsEveryChangeWithPrevious()
{
    Field field;
    field.edit.setSingleStep(0.5);
    field.edit.setValue(250);
    field.edit.setValue(250);  // no change, no report
    field.edit.setValue(1000); // shown as it is, outside the range
    QTest::keyClick(&field.edit, Qt::Key_Up); // a step lands within the range
    QTest::keyClick(&field.edit, Qt::Key_Down);
    field.type("20");
    QTest::keyClick(&field.edit, Qt::Key_Return);
    // The 20 is now above the maximum but no change is reported, since the value is the same.
    field.edit.setMaximum(15); // 20 stays, marked
    field.type("14.5");
    // The step first takes the typed 14.5 and then adds 0.5, which gives 15. Both together make
    // one report, with 20 as the previous value.
    QTest::keyClick(&field.edit, Qt::Key_Up); // typed, then stepped to the maximum

    // Each pair is the new value and the one before it. Every second number repeats the first
    // number of the pair before, so no change in between was lost.
    const QList<QPair<double, double>> expected = {{250, 100}, {1000, 250}, {600, 1000}, {599.5, 600}, {20, 599.5}, {15, 20}};
    QList<QPair<double, double>> reported;
    for (const QList<QVariant> &args : field.changed)
        reported.append({args.at(0).toDouble(), args.at(1).toDouble()});
    QCOMPARE(reported, expected);
}

void TestEditorWidgets::typedValue_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("shown");
    QTest::addRow("in range") << 12.0 << 600.0 << "250.5" << 250.5 << "250.5";
    QTest::addRow("above the maximum goes to the maximum") << 12.0 << 600.0 << "700" << 600.0 << "600.0";
    QTest::addRow("just above the maximum") << 12.0 << 600.0 << "600.04" << 600.0 << "600.0";
    QTest::addRow("below the minimum goes to the minimum") << 12.0 << 600.0 << "5" << 12.0 << "12.0";
    QTest::addRow("negative goes to the minimum") << 12.0 << 600.0 << "-3" << 12.0 << "12.0";
    // The limit itself is stored with both decimals, 12.05, while the display rounds it to 12.1.
    QTest::addRow("limit with more decimals than shown") << 12.05 << 600.0 << "5" << 12.05 << "12.1";
    QTest::addRow("more decimals than shown are kept") << 12.0 << 600.0 << "16.65" << 16.65 << "16.7";
    QTest::addRow("trailing point") << 12.0 << 600.0 << "20." << 20.0 << "20.0";
    QTest::addRow("leading point") << 0.0 << 600.0 << ".5" << 0.5 << "0.5";
    // Refused characters are dropped one at a time and the rest is kept, so "1a2" becomes 12. In
    // the same way "1e2" is read as 12 and not as 100.
    QTest::addRow("letters refused") << 12.0 << 600.0 << "1a2" << 12.0 << "12.0";
    QTest::addRow("comma typed as the decimal point") << 0.0 << 600.0 << "1,50" << 1.5 << "1.5";
    // The first comma becomes the point and the second is dropped, which leaves "1.50".
    QTest::addRow("only one decimal point") << 0.0 << 600.0 << "1,5,0" << 1.5 << "1.5";
    QTest::addRow("exponent refused") << 12.0 << 600.0 << "1e2" << 12.0 << "12.0";
    // Text that is no number is not taken as zero: the field returns to the 100 it held before,
    // and no change is reported.
    QTest::addRow("empty field gives the value back") << 12.0 << 600.0 << "" << 100.0 << "100.0";
    QTest::addRow("lone minus gives the value back") << 12.0 << 600.0 << "-" << 100.0 << "100.0";
    QTest::addRow("no limit, large value") << -1e9 << 1e9 << "123456789.25" << 123456789.25 << "123456789.3";
    // Even the range used for "no limit" ends at its bounds, so the typed value stops at -1e9.
    QTest::addRow("no limit, beyond it") << -1e9 << 1e9 << "-2000000000" << -1e9 << "-1000000000.0";
}

void TestEditorWidgets::typedValue()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QString, typed);
    QFETCH(double, expected);
    QFETCH(QString, shown);
    Field field(minimum, maximum);

    field.type(typed);
    // Taken on Enter, not while typing.
    QVERIFY(field.edit.value() == 100.0);
    QCOMPARE(field.changed.count(), 0);

    QTest::keyClick(&field.edit, Qt::Key_Return);
    // Compared with ==, because QCOMPARE allows a small tolerance for doubles and would hide a
    // lost digit. On failure, 17 significant digits show the exact value.
    QVERIFY2(field.edit.value() == expected, qPrintable(QString::number(field.edit.value(), 'g', 17)));
    QCOMPARE(field.text(), shown);
    // A result equal to the start value of 100 is no change, so nothing is reported for it.
    QCOMPARE(field.changed.count(), expected == 100.0 ? 0 : 1);
}

// Leaving the field takes the typed text as Enter does: 700 is held to the maximum of 600 and
// reported once.
void TestEditorWidgets::typedValueTakenOnFocusOut()
{
    Field field;
    field.type("700");
    field.focusOut();
    QVERIFY(field.edit.value() == 600.0);
    QCOMPARE(field.text(), "600.0");
    QCOMPARE(field.changed.count(), 1);
}

void TestEditorWidgets::displayRoundsValueKeepsPrecision_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shown");
    // As a double, 16.65 lies slightly below its written form, so rounding the binary value would
    // show 16.6. The field has to round the number as it reads, which gives 16.7.
    QTest::addRow("half rounds up as it reads") << 16.65 << 1 << "16.7";
    QTest::addRow("all decimals shown") << 16.65 << 2 << "16.65";
    QTest::addRow("no decimals") << 16.65 << 0 << "17";
    QTest::addRow("short value padded") << 3.0 << 2 << "3.00";
    QTest::addRow("negative half away from zero") << -2.25 << 1 << "-2.3";
    // Rounded to one decimal this is zero, and the sign must go with the digits, so that "-0.0" is
    // not shown.
    QTest::addRow("small negative shows no sign") << -0.04 << 1 << "0.0";
    QTest::addRow("no group separator") << 1234567.5 << 0 << "1234568";
    QTest::addRow("three decimals") << 2.0005 << 3 << "2.001";
}

void TestEditorWidgets::displayRoundsValueKeepsPrecision()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    // Built with four display decimals and changed afterwards, so the same stored value is shown
    // anew. Value and signal count prove that this only touches the display.
    Field field(-1e9, 1e9, value, 4);
    field.edit.setDisplayDecimals(decimals);
    QCOMPARE(field.text(), shown);
    QVERIFY(field.edit.value() == value);
    QCOMPARE(field.changed.count(), 0);
}

void TestEditorWidgets::untouchedDisplayKeepsFullValue_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("expected");
    QTest::addRow("Enter") << "enter" << 16.65;
    QTest::addRow("focus out") << "focus out" << 16.65;
    // The step starts from the stored 16.65 and gives 16.75; from the displayed 16.7 it would have
    // been 16.8.
    QTest::addRow("step from the full value") << "up" << 16.75;
    // The typed text equals the displayed one, yet it counts as input, so the stored value changes
    // from 16.65 to 16.7. The field must therefore know whether it was edited and can't just
    // compare texts.
    QTest::addRow("retyped display is taken") << "retype" << 16.7;
}

void TestEditorWidgets::untouchedDisplayKeepsFullValue()
{
    QFETCH(QString, action);
    QFETCH(double, expected);
    Field field(0, 100, 16.65, 1);
    field.edit.setSingleStep(0.1);
    QCOMPARE(field.text(), "16.7");

    if (action == "enter") {
        QTest::keyClick(&field.edit, Qt::Key_Return);
    } else if (action == "focus out") {
        QTest::keyClick(&field.edit, Qt::Key_End); // the field has been visited, not edited
        field.focusOut();
    } else if (action == "up") {
        QTest::keyClick(&field.edit, Qt::Key_Up);
    } else {
        field.type("16.7");
        QTest::keyClick(&field.edit, Qt::Key_Return);
    }
    QVERIFY2(field.edit.value() == expected, qPrintable(QString::number(field.edit.value(), 'g', 17)));
}

void TestEditorWidgets::stepKeys_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("expected");
    // Step 0.5 in 12..600.
    QTest::addRow("Up") << 100.0 << int(Qt::Key_Up) << 100.5;
    QTest::addRow("Down") << 100.0 << int(Qt::Key_Down) << 99.5;
    QTest::addRow("PageUp is ten steps") << 100.0 << int(Qt::Key_PageUp) << 105.0;
    QTest::addRow("PageDown is ten steps") << 100.0 << int(Qt::Key_PageDown) << 95.0;
    // 599.8 + 0.5 would be 600.3, so the step is cut to 600. Below, ten steps of 0.5 from 14 would
    // give 9, which is cut to 12.
    QTest::addRow("Up stops at the maximum") << 599.8 << int(Qt::Key_Up) << 600.0;
    QTest::addRow("PageDown stops at the minimum") << 14.0 << int(Qt::Key_PageDown) << 12.0;
}

void TestEditorWidgets::stepKeys()
{
    QFETCH(double, start);
    QFETCH(int, key);
    QFETCH(double, expected);
    Field field(12, 600, start);
    field.edit.setSingleStep(0.5);
    QTest::keyClick(&field.edit, Qt::Key(key));
    QVERIFY2(field.edit.value() == expected, qPrintable(QString::number(field.edit.value(), 'g', 17)));
    // One key press makes one report, also for the page keys with their ten steps.
    QCOMPARE(field.changed.count(), 1);
}

void TestEditorWidgets::guard_data()
{
    QTest::addColumn<UserInput>("input");
    QTest::addColumn<bool>("allow");
    QTest::addColumn<double>("taken");
    QTest::addColumn<int>("asks");
    // The field starts at 100 with step 1; "taken" is its value when the guard allows the input.
    for (const bool allow : {true, false}) {
        const char *answer = allow ? "allowed" : "refused";
        // The guard is asked for each key, so the three digits of 250 make three questions. The
        // ten steps of PageDown and a whole paste count as one input each.
        QTest::addRow("typing, %s", answer) << UserInput::Type << allow << 250.0 << 3;
        QTest::addRow("Up key, %s", answer) << UserInput::KeyUp << allow << 101.0 << 1;
        QTest::addRow("PageDown key, %s", answer) << UserInput::KeyPageDown << allow << 90.0 << 1;
        QTest::addRow("wheel, %s", answer) << UserInput::Wheel << allow << 101.0 << 1;
        QTest::addRow("up button, %s", answer) << UserInput::MouseOnUpButton << allow << 101.0 << 1;
        QTest::addRow("paste by key, %s", answer) << UserInput::PasteByKey << allow << 42.0 << 1;
        QTest::addRow("paste from the menu, %s", answer) << UserInput::PasteFromMenu << allow << 42.0 << 1;
    }
}

void TestEditorWidgets::guard()
{
    QFETCH(UserInput, input);
    QFETCH(bool, allow);
    QFETCH(double, taken);
    QFETCH(int, asks);
    Field field;
    field.allow = allow;
    // Only the paste cases use it; 42 lies within 12..600, so it is taken unchanged.
    QGuiApplication::clipboard()->setText("42");

    switch (input) {
    case UserInput::Type:
        // The first digit replaces the selection. Field::type is not used here because its Delete
        // is a key press of its own and would blur the count of questions.
        field.edit.selectAll();
        QTest::keyClicks(&field.edit, "250");
        break;
    case UserInput::KeyUp:
        QTest::keyClick(&field.edit, Qt::Key_Up);
        break;
    case UserInput::KeyPageDown:
        QTest::keyClick(&field.edit, Qt::Key_PageDown);
        break;
    case UserInput::Wheel:
        sendWheel(&field.edit, 120);
        break;
    case UserInput::MouseOnUpButton:
        // Clicks the arrow itself, which changes the value by a way of its own, apart from the
        // keyboard.
        QTest::mouseClick(&field.edit, Qt::LeftButton, {}, field.edit.buttonCentre(QStyle::SC_SpinBoxUp));
        break;
    case UserInput::PasteByKey:
        field.edit.selectAll();
        QTest::keyClick(&field.edit, Qt::Key_V, Qt::ControlModifier);
        break;
    case UserInput::PasteFromMenu:
        field.edit.selectAll();
        // This bypasses the key handling, so the guard has to cover the line edit as well and not
        // only key events.
        field.edit.lineEdit()->paste(); // what the context menu's Paste does
        break;
    }
    QCOMPARE(field.asked, asks);
    // A refused input must leave the text alone at once, not only when Enter is pressed.
    if (!allow)
        QCOMPARE(field.text(), "100.0");
    QTest::keyClick(&field.edit, Qt::Key_Return);

    // Typing and pasting take effect with the Enter above, while steps have already done so. After
    // a refusal the Enter finds nothing to take, and the value stays at 100.
    QVERIFY2(field.edit.value() == (allow ? taken : 100.0), qPrintable(QString::number(field.edit.value())));
    QCOMPARE(field.changed.count(), allow ? 1 : 0);
    QCOMPARE(field.asked, asks); // Enter takes what was allowed without asking again
}

void TestEditorWidgets::guardNotAskedForProgramOrNavigation()
{
    Field field;
    // The guard refuses everything here, so a wrongly asked question would show both in the count
    // and in a blocked change.
    field.allow = false;
    field.edit.setValue(250);
    field.edit.setMaximum(200);
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End, Qt::Key_Return})
        QTest::keyClick(&field.edit, key);
    QTest::keyClick(&field.edit, Qt::Key_A, Qt::ControlModifier); // select all
    QTest::keyClick(&field.edit, Qt::Key_C, Qt::ControlModifier); // copy

    QCOMPARE(field.asked, 0);
    QVERIFY(field.edit.value() == 250.0); // shown as the program set it, outside the new range
    // The one report comes from setValue(250); the lower maximum and the keys add none.
    QCOMPARE(field.changed.count(), 1);
}

void TestEditorWidgets::rangeHint_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("ownTip");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("tip");
    // The unit stands once, after the highest value; the numbers as the field shows them.
    QTest::addRow("volts") << 12.0 << 600.0 << 1 << "V" << "" << "Range 12.0 … 600.0 V" << "Range 12.0 … 600.0 V";
    QTest::addRow("negative, two decimals") << -1.0 << 0.0 << 2 << "%/°C" << "" << "Range -1.00 … 0.00 %/°C"
                                            << "Range -1.00 … 0.00 %/°C";
    QTest::addRow("no unit") << 0.0 << 999.0 << 0 << "" << "" << "Range 0 … 999" << "Range 0 … 999";
    QTest::addRow("own tooltip first") << 0.0 << 70.0 << 1 << "°C" << "Battery" << "Range 0.0 … 70.0 °C"
                                       << "Battery\nRange 0.0 … 70.0 °C";
}

void TestEditorWidgets::rangeHint()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(int, decimals);
    QFETCH(QString, unit);
    QFETCH(QString, ownTip);
    QFETCH(QString, hint);
    QFETCH(QString, tip);
    // Starts at the minimum, which is inside the range, so the tooltip first shows the plain range
    // and not the mark.
    Field field(minimum, maximum, minimum, decimals);
    field.edit.setUnit(unit);
    field.edit.setToolTip(ownTip);
    QCOMPARE(field.edit.rangeHint(), hint);
    QCOMPARE(field.edit.toolTip(), tip);

    // A value outside the range shows the out-of-range hint instead; back inside, the range returns.
    field.edit.setValue(maximum + 1);
    // The range hint is replaced and not added to. The step back to the maximum shows that the
    // limit itself is still inside.
    QVERIFY(field.edit.toolTip().startsWith("Outside the allowed range"));
    field.edit.setValue(maximum);
    QCOMPARE(field.edit.toolTip(), tip);
}

void TestEditorWidgets::rangeHintWhileFocused()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new NumEdit;
    auto *other = new QLineEdit;
    edit->setRange(12, 600);
    edit->setUnit("V");
    layout->addWidget(edit);
    layout->addWidget(other);
    QSignalSpy shown(edit, &NumEdit::rangeHintShown);
    QSignalSpy hidden(edit, &NumEdit::rangeHintHidden);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus events only arrive in an active window, so the signal counts below would be wrong
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    edit->setFocus();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.last().at(0).toString(), "Range 12.0 … 600.0 V");
    // The range changes while the field has the focus (another row is shown in it).
    edit->setRange(19, 59);
    edit->setUnit("°C");
    // Range and unit are set in two calls, so only the latest hint is compared; how many signals
    // they caused in between is left open.
    QCOMPARE(shown.last().at(0).toString(), "Range 19.0 … 59.0 °C");
    QCOMPARE(hidden.count(), 0);
    other->setFocus();
    QCOMPARE(hidden.count(), 1);
    // Without the focus a range change is only the tooltip's.
    const int shownBefore = int(shown.count());
    edit->setRange(0, 70);
    QCOMPARE(shown.count(), shownBefore);
    QCOMPARE(edit->toolTip(), "Range 0.0 … 70.0 °C");
}

// The note tells the user that what was typed is not what was set. It needs typed text outside the
// range and a limit that really took its place, so steps alone and untouched values give none.
void TestEditorWidgets::typedValueOutsideTheRangeIsNoted_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("taken");   // by "enter", "focus out" or "up"
    QTest::addColumn<QString>("handler"); // what the owner does with the change: "store", "drop" or "595"
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("note");
    // The field: 12..600 V, one decimal, at start.
    QTest::addRow("above, Enter") << 100.0 << "999" << "enter" << "store" << 600.0
                                  << "999 is above the highest value 600.0 V; 600.0 V is set";
    QTest::addRow("below, leaving the field") << 100.0 << "5" << "focus out" << "store" << 12.0
                                              << "5 is below the lowest value 12.0 V; 12.0 V is set";
    QTest::addRow("negative") << 100.0 << "-3" << "enter" << "store" << 12.0
                              << "-3 is below the lowest value 12.0 V; 12.0 V is set";
    QTest::addRow("decimals as typed") << 100.0 << "600.04" << "enter" << "store" << 600.0
                                       << "600.04 is above the highest value 600.0 V; 600.0 V is set";
    // The step first takes the typed 999, which is held to 600, and can then go no higher. The
    // note comes once, not once for each part.
    QTest::addRow("typed, then a step") << 100.0 << "999" << "up" << "store" << 600.0
                                        << "999 is above the highest value 600.0 V; 600.0 V is set";
    // The value stays at 600, so there is no change to report, but the user typed something else
    // and still gets the note.
    QTest::addRow("already at the limit") << 600.0 << "999" << "enter" << "store" << 600.0
                                          << "999 is above the highest value 600.0 V; 600.0 V is set";
    // The owner replaces the 600 with 595 while it handles the change. The note names 595, so it
    // has to be made after the handlers of changed() have run.
    QTest::addRow("the owner stores another value") << 100.0 << "999" << "enter" << "595" << 595.0
                                                    << "999 is above the highest value 600.0 V; 595.0 V is set";
    // Putting the old value back means that the limit was not set after all, so a note would be
    // wrong.
    QTest::addRow("the owner drops the change") << 100.0 << "999" << "enter" << "drop" << 100.0 << "";
    QTest::addRow("in range") << 100.0 << "250.5" << "enter" << "store" << 250.5 << "";
    QTest::addRow("the limit itself") << 100.0 << "600" << "enter" << "store" << 600.0 << "";
    QTest::addRow("nothing typed, value from outside the range kept") << 1500.0 << "" << "enter" << "store" << 1500.0 << "";
    QTest::addRow("nothing typed, a step from outside the range") << 1500.0 << "" << "up" << "store" << 600.0 << "";
}

void TestEditorWidgets::typedValueOutsideTheRangeIsNoted()
{
    QFETCH(double, start);
    QFETCH(QString, typed);
    QFETCH(QString, taken);
    QFETCH(QString, handler);
    QFETCH(double, value);
    QFETCH(QString, note);
    Field field(12, 600, start);
    field.edit.setUnit("V");
    // The owner stores the value and shows what it stored, as the editor panels do (its own showing is
    // no change to handle).
    bool showing = false;
    // The setValue in here sends changed() again, from within its own handler; the flag stops that
    // second call, which would otherwise go round again. "store" needs no action, since the field
    // already holds the value.
    QObject::connect(&field.edit, &NumEdit::changed, &field.edit, [&field, &showing, handler](double, double previous) {
        if (showing || handler == "store")
            return;
        const QScopedValueRollback guard(showing, true);
        field.edit.setValue(handler == "drop" ? previous : handler.toDouble());
    });
    QSignalSpy notes(&field.edit, &NumEdit::valueClamped);
    if (!typed.isEmpty())
        field.type(typed);
    if (taken == "enter")
        QTest::keyClick(&field.edit, Qt::Key_Return);
    else if (taken == "focus out")
        field.focusOut();
    else
        QTest::keyClick(&field.edit, Qt::Key_Up);

    QVERIFY2(field.edit.value() == value, qPrintable(QString::number(field.edit.value(), 'g', 17)));
    QCOMPARE(notes.count(), note.isEmpty() ? 0 : 1);
    if (!note.isEmpty())
        QCOMPARE(notes.first().at(0).toString(), note);
    // Taken once: leaving the field afterwards says nothing more.
    field.focusOut();
    QCOMPARE(notes.count(), note.isEmpty() ? 0 : 1);
}

void TestEditorWidgets::ledClickKeepsState_data()
{
    QTest::addColumn<bool>("on");
    QTest::addRow("on stays on") << true;
    QTest::addRow("off stays off") << false;
}

// The LED shows a state that belongs to its owner. A click only sends clicked(), and the owner
// decides whether setOn follows, so isOn must be the same before and after.
void TestEditorWidgets::ledClickKeepsState()
{
    QFETCH(bool, on);
    LedButton led;
    // The LED is never shown or laid out here, so it gets its size by hand; the click goes to the
    // centre of that area.
    led.resize(led.sizeHint());
    led.setOn(on);
    QSignalSpy clicked(&led, &LedButton::clicked);
    QTest::mouseClick(&led, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(led.isOn(), on);
    QVERIFY(!led.isChecked());
}

void TestEditorWidgets::ledKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<int>("clicks");
    QTest::addRow("Space") << int(Qt::Key_Space) << 0 << 1;
    // A held key sends release and press pairs marked as repeats. These must not click, so only
    // the final real release does, and three repeats still give one click.
    QTest::addRow("Space held with auto-repeat") << int(Qt::Key_Space) << 3 << 1;
    // Return and Enter do nothing on the LED; only Space works it from the keyboard.
    QTest::addRow("Return") << int(Qt::Key_Return) << 0 << 0;
    QTest::addRow("Enter") << int(Qt::Key_Enter) << 0 << 0;
    QTest::addRow("letter") << int(Qt::Key_A) << 0 << 0;
}

void TestEditorWidgets::ledKeys()
{
    QFETCH(int, key);
    QFETCH(int, repeats);
    QFETCH(int, clicks);
    LedButton led;
    led.setOn(true);
    QSignalSpy clicked(&led, &LedButton::clicked);
    sendKey(&led, QEvent::KeyPress, Qt::Key(key), false);
    for (int i = 0; i < repeats; ++i) {
        sendKey(&led, QEvent::KeyRelease, Qt::Key(key), true);
        sendKey(&led, QEvent::KeyPress, Qt::Key(key), true);
    }
    sendKey(&led, QEvent::KeyRelease, Qt::Key(key), false);
    QCOMPARE(clicked.count(), clicks);
    QVERIFY(led.isOn());
}

void TestEditorWidgets::ledPaintsItsState_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QColor>("onColor");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QColor>("expected");
    QTest::addRow("green on") << true << QColor(Qt::green) << 1.0 << QColor(Qt::green);
    QTest::addRow("yellow on, ratio 2") << true << QColor(Qt::yellow) << 2.0 << QColor(Qt::yellow);
    // The colour set for on must not shine through when the LED is off, so these rows expect the
    // same grey with two different colours.
    QTest::addRow("off is grey") << false << QColor(Qt::green) << 1.0 << LedButton::offColor();
    QTest::addRow("off is grey, ratio 2") << false << QColor(Qt::yellow) << 2.0 << LedButton::offColor();
}

void TestEditorWidgets::ledPaintsItsState()
{
    QFETCH(bool, on);
    QFETCH(QColor, onColor);
    QFETCH(qreal, ratio);
    QFETCH(QColor, expected);
    LedButton led;
    led.resize(led.sizeHint());
    led.setOnColor(onColor);
    led.setOn(on);
    // Needs the exact colour, so the middle of the LED must be painted flat, without shading or a
    // blended edge reaching it.
    QCOMPARE(centrePixel(led, ratio), expected);
}

void TestEditorWidgets::switchStates_data()
{
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("expected");
    QTest::addRow("click turns on") << false << "click" << true;
    QTest::addRow("click turns off") << true << "click" << false;
    QTest::addRow("Space turns on") << false << "space" << true;
    QTest::addRow("Space turns off") << true << "space" << false;
    QTest::addRow("Return does nothing") << false << "return" << false;
    QTest::addRow("program turns on") << false << "set on" << true;
    QTest::addRow("program turns off") << true << "set off" << false;
    QTest::addRow("program sets the same state") << true << "set on" << true;
}

void TestEditorWidgets::switchStates()
{
    QFETCH(bool, start);
    QFETCH(QString, action);
    QFETCH(bool, expected);
    ToggleSwitch toggle;
    toggle.setOnText("AND");
    toggle.setOffText("OR");
    toggle.resize(toggle.sizeHint());
    toggle.setChecked(start);
    // Created after the start state is set, so it records only what the action does.
    QSignalSpy toggled(&toggle, &ToggleSwitch::toggled);

    if (action == "click")
        QTest::mouseClick(&toggle, Qt::LeftButton);
    else if (action == "space")
        QTest::keyClick(&toggle, Qt::Key_Space);
    else if (action == "return")
        QTest::keyClick(&toggle, Qt::Key_Return);
    else
        toggle.setChecked(action == "set on");

    QCOMPARE(toggle.isChecked(), expected);
    QCOMPARE(toggle.currentText(), expected ? "AND" : "OR");
    // The signal reports a change of state, whether it came from the user or the program. Setting
    // the state it already has is silent.
    if (expected == start) {
        QCOMPARE(toggled.count(), 0);
    } else {
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.at(0).at(0).toBool(), expected);
    }
}

void TestEditorWidgets::switchSizeFitsLongerText_data()
{
    QTest::addColumn<QString>("onText");
    QTest::addColumn<QString>("offText");
    QTest::addRow("longer on text") << "AND" << "OR";
    QTest::addRow("longer off text") << "OR" << "AND";
    QTest::addRow("much longer on text") << "SEQUENTIAL" << "OR";
}

void TestEditorWidgets::switchSizeFitsLongerText()
{
    QFETCH(QString, onText);
    QFETCH(QString, offText);
    ToggleSwitch toggle;
    toggle.setOnText(onText);
    toggle.setOffText(offText);
    const QFontMetrics metrics(toggle.font());
    // The longer of the two texts sets the width. The table has it once on each side, so a size
    // made from only one text would fail a row.
    const int longer = std::max(metrics.horizontalAdvance(onText), metrics.horizontalAdvance(offText));

    const QSize off = toggle.sizeHint();
    toggle.setChecked(true);
    const QSize on = toggle.sizeHint();
    QCOMPARE(on, off); // no jump when it flips
    // Strictly wider than the text, since the switch has to draw more than the bare letters.
    QVERIFY2(on.width() > longer, qPrintable(QStringLiteral("%1 <= %2").arg(on.width()).arg(longer)));
    QVERIFY(on.height() >= metrics.height());

    QFont larger = toggle.font();
    // The size must follow the font the switch has now; a size worked out once and kept would fail
    // here.
    larger.setPointSizeF(larger.pointSizeF() * 2);
    toggle.setFont(larger);
    QVERIFY(toggle.sizeHint().width() > on.width());
}

void TestEditorWidgets::focusIsDrawn_data()
{
    QTest::addColumn<bool>("isLed");
    QTest::addRow("LED") << true;
    QTest::addRow("switch") << false;
}

void TestEditorWidgets::focusIsDrawn()
{
    QFETCH(bool, isLed);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit;
    // Both kinds are handled through their common base class, so the same steps run for the LED
    // and the switch.
    QAbstractButton *button = nullptr;
    if (isLed) {
        button = new LedButton;
    } else {
        auto *toggle = new ToggleSwitch;
        toggle->setOnText("AND");
        toggle->setOffText("OR");
        button = toggle;
    }
    layout->addWidget(other);
    layout->addWidget(button);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    other->setFocus();
    // The picture for comparison is taken while the other field has the focus, and nothing but the
    // focus differs in the one taken at the end.
    const QImage unfocused = button->grab().toImage();
    // Tab reaches the switch, an input; it passes the LED by, which takes the focus by a click.
    QTest::keyClick(other, Qt::Key_Tab);
    QCOMPARE(button->hasFocus(), !isLed);
    if (isLed) {
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->hasFocus());
    }
    QVERIFY(button->grab().toImage() != unfocused);
}

QTEST_MAIN(TestEditorWidgets)
#include "tst_editor_widgets.moc"
