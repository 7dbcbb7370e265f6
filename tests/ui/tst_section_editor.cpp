// The lower part of the profile editor (sections, status LEDs, forward conditions) and the change of
// the nominal voltage with its dialog, driven through the window's controls.
#include "led_button.h"
#include "main_window_fixture.h"
#include "program_settings_for_tests.h"
#include "toggle_switch.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace kw;

using Fixture = test::MainWindowFixture;
using test::profileText;

namespace {

// Parameter identifiers as profileText() and f.raw() take them. A raw value is a scaled integer,
// so an expected number in the tests is the physical value times its scale: 90 V at scale 20 is
// 1800.
constexpr int kParOverVoltage = 35;
constexpr int kParBoosterMin = 27;
constexpr int kParBoosterMax = 28;
constexpr int kParOverTemperature = 34;
constexpr int kParReferenceTemperature = 23;

// Condition types used below (code, scale of the threshold).
constexpr int kTypeVoltageAbove = 10;   // V, scale 20
constexpr int kTypeVoltageRise = 11;    // V, scale 20
constexpr int kTypeTemperature = 20;    // °C, scale 2
constexpr int kTypeCurrentBelow = 30;   // A, scale 20

// Expected caption for a condition type, with the spacing the editor uses, since the tests compare
// the text exactly. A code that is not in the map gives an empty string, so a type newly used in a
// test needs an entry here first.
QString englishCaption(int type)
{
    static const QMap<int, QString> captions = {
        {kTypeVoltageAbove, "Charging voltage above  [V]"},
        {kTypeVoltageRise, "Voltage rise in 5 Min. below [V]"},
        {kTypeTemperature, "Temperature above  [°C]"},
        {kTypeCurrentBelow, "Charging current below  [A]"},
    };
    return captions.value(type);
}

// Adds an offset inside a section to the section's base. Sections count from 1 and lie 50
// identifiers apart: the maximum current is 102 in section 1 and 202 in section 3, the numbers the
// limit tests spell out.
int sectionId(int section, int offset) { return SectionBaseId(section) + offset; }
// Each condition takes three consecutive identifiers: type, threshold, link. With k counted from
// 1, the third condition starts 6 above the first, and its threshold and link follow at 7 and 8.
int condTypeId(int section, int k) { return sectionId(section, kSecFirstCondition + 3 * (k - 1)); }
int condValueId(int section, int k) { return condTypeId(section, k) + 1; }
// Link k joins condition k to condition k + 1, so the link slot of the last condition in use has
// no meaning until another condition is added after it.
int condLinkId(int section, int k) { return condTypeId(section, k) + 2; }

/// Every raw value of the capsule by identifier.
QMap<int, int> snapshot(const Capsule &capsule)
{
    QMap<int, int> values;
    // The first and the last of the used rows are left out, so a change in either of them does not
    // show up in changedIds().
    for (int i = 1; i < Capsule::kUsedRows - 1; ++i) {
        const PropertyRecord &row = capsule.row(i);
        values.insert(MakeParID(row.hi, row.lo), row.value);
    }
    return values;
}

/// Identifiers whose raw value differs between two snapshots.
QList<int> changedIds(const QMap<int, int> &before, const QMap<int, int> &after)
{
    QList<int> ids;
    // Walks the later snapshot in key order, so the result is ascending and can be compared with a
    // literal list. An identifier missing from the earlier snapshot counts as -1 there and is
    // reported; one that exists only in the earlier snapshot is not.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key(), -1) != it.value())
            ids << it.key();
    }
    return ids;
}

// LEDs 1 to 3 belong to the current phase and 4 to 6 to the voltage phase. Inside a phase the
// lowest number is the units digit, which is the rightmost LED, and the highest is the hundreds
// digit.
LedButton *led(const Fixture &f, int j) { return f.child<LedButton>(QStringLiteral("LEDButton_%1").arg(j)); }
NumEdit *sectionLimit(const Fixture &f, int i) { return f.child<NumEdit>(QStringLiteral("num1_%1").arg(i)); }
QLineEdit *condText(const Fixture &f, int k) { return f.child<QLineEdit>(QStringLiteral("BedVorwText_%1").arg(k)); }
NumEdit *condValue(const Fixture &f, int k) { return f.child<NumEdit>(QStringLiteral("BedVorwWert_%1").arg(k)); }
ToggleSwitch *condLink(const Fixture &f, int k) { return f.child<ToggleSwitch>(QStringLiteral("AndOrButton_%1").arg(k)); }

void selectSection(const Fixture &f, int section)
{
    // The combo box counts from 0 and sections count from 1. Going through the box jumps straight
    // to a section, while the tests of the navigation buttons click their way there.
    f.child<QComboBox>("ComboAbschnitt")->setCurrentIndex(section - 1);
}

/// What a double click delivers: a click, then the double click and its release.
void doubleClick(QWidget *widget, QPoint pos = {})
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}

/// Double-clicks the item of the condition type list that carries code.
bool doubleClickType(const Fixture &f, int code)
{
    auto *list = f.child<QListWidget>("BedingTypVW");
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        if (item->data(Qt::UserRole).toInt() != code)
            continue;
        // visualItemRect() is relative to the visible part of the list, so the item has to be
        // scrolled into view first, or the click could land outside the viewport.
        list->scrollToItem(item);
        doubleClick(list->viewport(), list->visualItemRect(item).center());
        return true;
    }
    return false;
}

/// Number of condition rows and switches on show.
std::pair<int, int> shownConditions(const Fixture &f)
{
    int rows = 0;
    int links = 0;
    for (int k = 1; k <= 5; ++k) {
        const bool text = condText(f, k)->isVisible();
        if (text != condValue(f, k)->isVisible())
            return {-1, -1};
        rows += text ? 1 : 0;
        // Five rows have only four link switches between them, so there is no fifth one to look
        // up.
        if (k < 5)
            links += condLink(f, k)->isVisible() ? 1 : 0;
    }
    return {rows, links};
}

/// One tick of the LED blink timer, without waiting for it. timeout() is a private signal, so it is
/// invoked by name.
void tickBlinkTimer(const Fixture &f)
{
    QMetaObject::invokeMethod(f.child<QTimer>("BlinkTimer"), "timeout");
}

/// A profile of 72 V with voltage values in every place the conversion must reach, and current,
/// temperature and booster values it must leave alone.
QByteArray conversionProfile()
{
    return profileText({
        {kParNominalVoltage, 1440},
        {kParOverVoltage, 1800},
        {sectionId(1, kSecMaxCurrent), 600},
        {sectionId(1, kSecMaxVoltage), 1728},
        {sectionId(1, kSecForwardCount), 2},
        {condTypeId(1, 1), kTypeVoltageAbove},
        {condValueId(1, 1), 1680},
        {condTypeId(1, 2), kTypeCurrentBelow},
        {condValueId(1, 2), 100},
        {sectionId(2, kSecForwardCount), 1},
        {condTypeId(2, 1), kTypeVoltageRise},
        {condValueId(2, 1), 30},
        {condTypeId(2, 2), kTypeTemperature},
        {condValueId(2, 2), 90},
        // A slot beyond the section's count.
        {condTypeId(4, 5), kTypeVoltageAbove},
        {condValueId(4, 5), 1680},
        {sectionId(7, kSecMaxVoltage), 1728},
    });
}

} // namespace

// Each test builds its own Fixture, drives the controls and then compares the raw values in the
// capsule, what the editors show and the modified mark. No state is kept in the class, so tests do
// not depend on each other; only initTestCase() has to run first, which Qt Test does by its name.
// A slot ending in _data supplies the rows for the slot of the same name, which runs once per row
// and reads its columns with QFETCH.
class TestSectionEditor : public QObject
{
    Q_OBJECT

private slots:
    // A load through the window lists the file in the recent profiles, which are settings.
    void initTestCase() { test::useProgramSettings(); }
    // Sections.
    void navigationEnabling_data();
    void navigationEnabling();
    void navigationButtonsWalkAllSections();
    void sectionLimitChangesOnlyItsSection_data();
    void sectionLimitChangesOnlyItsSection();
    void editorsReadAndWriteTheLanguagesNumbers_data();
    void editorsReadAndWriteTheLanguagesNumbers();

    // Status LEDs.
    void ledRowShowsDigits_data();
    void ledRowShowsDigits();
    void ledClickSteps_data();
    void ledClickSteps();
    void blinkingLedsBlinkInStep();

    // Forward conditions.
    void addingConditions();
    void addingIsRefusedAtFive_data();
    void addingIsRefusedAtFive();
    void removeCondition_data();
    void removeCondition();
    void editingThresholdAndLink();

    // Nominal voltage.
    void nominalVoltageDialog_data();
    void nominalVoltageDialog();
    void adaptAllValues_data();
    void adaptAllValues();
    void conversionRoundsAndClamps_data();
    void conversionRoundsAndClamps();
    void answersWithoutConversion_data();
    void answersWithoutConversion();
    void secondChangeWhileOpenIsNotApplied_data();
    void secondChangeWhileOpenIsNotApplied();
    void mainWindowStaysOpenWhileDialogWaits_data();
    void mainWindowStaysOpenWhileDialogWaits();
    void editsWhileDialogWaitsKeepTheirMark();
    void loadingAProfileDropsThePendingChange();
};

// Sections.

void TestSectionEditor::navigationEnabling_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    for (int s = 1; s <= 7; ++s)
        QTest::addRow("section %d", s) << s << (s != 1) << (s != 7);
}

// The column next serves twice, because the condition type list is enabled in just those sections
// that have a following one. The result of doubleClickType() is ignored: the item is found in
// section 7 as well, and only the stored count tells whether the condition was taken.
void TestSectionEditor::navigationEnabling()
{
    QFETCH(int, section);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    Fixture f;
    QVERIFY(f.showWindow());
    selectSection(f, section);
    QCOMPARE(f.child<QPushButton>("AbschnZurueck")->isEnabled(), previous);
    QCOMPARE(f.child<QPushButton>("AbschnVor")->isEnabled(), next);
    // The last section takes no new forward conditions.
    auto *types = f.child<QListWidget>("BedingTypVW");
    QCOMPARE(types->isEnabled(), next);
    doubleClickType(f, kTypeCurrentBelow);
    QCOMPARE(f.raw(sectionId(section, kSecForwardCount)), section == 7 ? 0 : 1);
}

// Walks forward through the seven sections and back again, checking the display at each stop, and
// then shows that merely displaying a section writes nothing. The 100 A in section 4 matters most
// here, because an editor that wrote back its clamped value would alter the capsule.
void TestSectionEditor::navigationButtonsWalkAllSections()
{
    // Every section differs from its neighbours, and some values lie outside the editors' ranges.
    QList<std::pair<int, int>> values;
    // The patterns make neighbours differ: the condition counts run 1, 2, 3, 4, 5, 0, 1 and the
    // link alternates. A section that keeps showing the previous one's data therefore fails at the
    // next step.
    for (int s = 1; s <= 7; ++s) {
        values << std::pair{sectionId(s, kSecMaxCurrent), s == 4 ? 2000 : 100 * s}
               << std::pair{sectionId(s, kSecMaxVoltage), 1000 + s}
               << std::pair{sectionId(s, kSecCurrentLed), s % 3}
               << std::pair{sectionId(s, kSecForwardCount), s % 6}
               << std::pair{condTypeId(s, 1), kTypeVoltageAbove}
               << std::pair{condValueId(s, 1), 40 + s}
               << std::pair{condLinkId(s, 1), s % 2};
    }
    Capsule source;
    for (const auto &[id, raw] : values)
        source.PutDataToCapsule(HiByte(id), LoByte(id), raw);
    Fixture f(FormatProfileFile(source, QString()));
    QVERIFY(f.showWindow());
    // Taken after loading, so that only changes caused by the walk itself are counted.
    const QMap<int, int> before = snapshot(f.capsule);
    auto *combo = f.child<QComboBox>("ComboAbschnitt");

    // A failing QCOMPARE returns from this lambda, not from the test, so the walk continues while
    // the test is already recorded as failed. The first threshold is checked even in section 6,
    // whose count is 0 and whose row is hidden.
    auto checkShown = [&f](int s) {
        QCOMPARE(sectionLimit(f, 1)->value(), s == 4 ? 100.0 : 5.0 * s); // 100 A is shown as it is, marked
        QCOMPARE(sectionLimit(f, 1)->outOfRange(), s == 4);
        QCOMPARE(sectionLimit(f, 2)->value(), (1000 + s) / 20.0);
        QCOMPARE(led(f, 1)->tag(), s % 3 == 1 ? "blink" : "");
        QCOMPARE(shownConditions(f).first, s % 6);
        QCOMPARE(condValue(f, 1)->value(), (40 + s) / 20.0);
        QCOMPARE(condLink(f, 1)->isChecked(), s % 2 == 1);
    };
    for (int s = 1; s <= 7; ++s) {
        QCOMPARE(combo->currentIndex(), s - 1);
        checkShown(s);
        // In the last round this is a click in section 7, which must leave the section as it is.
        // The way back has the same extra click in section 1.
        QTest::mouseClick(f.child<QPushButton>("AbschnVor"), Qt::LeftButton);
    }
    QCOMPARE(combo->currentIndex(), 6); // next in section 7 does nothing
    for (int s = 7; s >= 1; --s) {
        QCOMPARE(combo->currentIndex(), s - 1);
        checkShown(s);
        QTest::mouseClick(f.child<QPushButton>("AbschnZurueck"), Qt::LeftButton);
    }
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(!f.profile.modified);
    QCOMPARE(changedIds(before, snapshot(f.capsule)), QList<int>());
}

void TestSectionEditor::sectionLimitChangesOnlyItsSection_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("editor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("raw");
    // The identifiers are written as plain numbers on purpose of comparison with the helpers'
    // arithmetic: 12.5 A times 20 is 250, 57.6 V times 20 is 1152, and 90 A is cut to 75 A, which
    // is 1500.
    QTest::addRow("Max_Lade_Strom in section 3") << 3 << 1 << "12.5" << 202 << 250;
    QTest::addRow("Max_Lade_Spannung in section 7") << 7 << 2 << "57.6" << 403 << 1152;
    QTest::addRow("current above the range stops at 75 A") << 1 << 1 << "90" << 102 << 1500;
}

void TestSectionEditor::sectionLimitChangesOnlyItsSection()
{
    QFETCH(int, section);
    QFETCH(int, editor);
    QFETCH(QString, typed);
    QFETCH(int, id);
    QFETCH(int, raw);
    Fixture f;
    QVERIFY(f.showWindow());
    // Reaches the section by section - 1 clicks from section 1, so an editor still bound to the
    // section shown earlier would write to the wrong identifier.
    for (int s = 1; s < section; ++s)
        QTest::mouseClick(f.child<QPushButton>("AbschnVor"), Qt::LeftButton);
    const QMap<int, int> before = snapshot(f.capsule);
    Fixture::type(sectionLimit(f, editor), typed);
    // Comparing the whole list of changes proves both that the value arrived and that no other
    // identifier in the snapshot moved with it.
    QCOMPARE(changedIds(before, snapshot(f.capsule)), QList<int>{id});
    QCOMPARE(f.raw(id), raw);
    QVERIFY(f.profile.modified);
}

// Status LEDs.

void TestSectionEditor::ledRowShowsDigits_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    // LED states left to right: 0 off, 1 blinking, 2 steadily on.
    QTest::addColumn<QList<int>>("states");
    // The stored number holds one decimal digit per LED, hundreds on the left. 120 reads as 1, 2,
    // 0: blinking, steadily on, off. For 500 the leftmost LED blinks although the digit is not 1,
    // and for 1222 the thousands digit has no LED.
    QTest::addRow("built-in I-phase: right LED blinks") << int(kSecCurrentLed) << 1 << QList<int>{0, 0, 1};
    QTest::addRow("built-in U-phase: right LED on") << int(kSecVoltageLed) << 2 << QList<int>{0, 0, 2};
    QTest::addRow("120: green blinks, middle on, right off") << int(kSecCurrentLed) << 120 << QList<int>{1, 2, 0};
    QTest::addRow("digit 5 from a file blinks") << int(kSecVoltageLed) << 500 << QList<int>{1, 0, 0};
    QTest::addRow("digits above the three LEDs are not shown") << int(kSecCurrentLed) << 1222 << QList<int>{2, 2, 2};
}

void TestSectionEditor::ledRowShowsDigits()
{
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(QList<int>, states);
    Fixture f(profileText({{sectionId(2, offset), value}}));
    selectSection(f, 2);
    // Counting down from here goes left to right: LEDs 3, 2, 1 for the current phase and 6, 5, 4
    // for the voltage phase, in step with the order of states.
    const int first = offset == kSecCurrentLed ? 3 : 6; // leftmost LED of the phase
    for (int i = 0; i < 3; ++i) {
        LedButton *button = led(f, first - i);
        // A blinking LED counts as on right after the section is shown; its tag is what tells it
        // from a steady one.
        QCOMPARE(button->isOn(), states[i] != 0);
        QCOMPARE(button->tag(), states[i] == 1 ? "blink" : "");
        // The leftmost LED of each phase is the green one.
        QCOMPARE(button->onColor().green() > button->onColor().red(), i == 0);
    }
}

void TestSectionEditor::ledClickSteps_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<int>>("values"); // after each click
    // A click steps one digit and leaves the others alone: on the middle LED, 120 goes to 100, 110
    // and back to 120. The usual cycle is 0, 1, 2, 0. A digit 5 goes on to 6 instead of dropping
    // to 0, and a digit 9 becomes 0 without adding to the hundreds, so 90 gives 0 and not 100.
    QTest::addRow("off, blinking, on, off") << int(kSecCurrentLed) << 0 << 1 << QList<int>{1, 2, 0};
    QTest::addRow("from blinking round to blinking") << int(kSecCurrentLed) << 1 << 1 << QList<int>{2, 0, 1};
    QTest::addRow("from on round to on") << int(kSecVoltageLed) << 2 << 4 << QList<int>{0, 1, 2};
    QTest::addRow("green LED steps the hundreds") << int(kSecVoltageLed) << 2 << 6 << QList<int>{102, 202, 2};
    QTest::addRow("middle LED of 120") << int(kSecCurrentLed) << 120 << 2 << QList<int>{100, 110, 120};
    QTest::addRow("digit 5 steps to 6") << int(kSecCurrentLed) << 5 << 1 << QList<int>{6};
    QTest::addRow("digit 9 goes off without carrying") << int(kSecCurrentLed) << 90 << 2 << QList<int>{0, 10};
}

void TestSectionEditor::ledClickSteps()
{
    QFETCH(int, offset);
    QFETCH(int, start);
    QFETCH(int, button);
    QFETCH(QList<int>, values);
    Fixture f(profileText({{sectionId(3, offset), start}}));
    QVERIFY(f.showWindow());
    selectSection(f, 3);
    // Turns the LED number into a digit position, 0 for units. LED 6 of the voltage phase gives 6
    // - 4 = 2, the hundreds.
    const int digit = button <= 3 ? button - 1 : button - 4;
    for (int i = 0; i < values.size(); ++i) {
        // Space on the LED is a click as well.
        if (i == 1)
            QTest::keyClick(led(f, button), Qt::Key_Space);
        else
            QTest::mouseClick(led(f, button), Qt::LeftButton);
        QCOMPARE(f.raw(sectionId(3, offset)), values[i]);
        const int d = GetDecDigit(values[i], digit);
        QCOMPARE(led(f, button)->isOn(), d != 0);
        // Digits other than 0 and 2 blink, which covers the 6 reached from a stored 5 as well as
        // the ordinary 1.
        QCOMPARE(led(f, button)->tag(), d != 0 && d != 2 ? "blink" : "");
    }
    QVERIFY(f.profile.modified);
    // Other keys do nothing.
    QTest::keyClick(led(f, button), Qt::Key_Return);
    QTest::keyClick(led(f, button), Qt::Key_A);
    // The mouse and the space bar have stepped the digit above, so an unchanged value here means
    // that these keys were ignored.
    QCOMPARE(f.raw(sectionId(3, offset)), values.last());
}

// LEDs that blink must share one phase instead of each toggling on its own. The check reads the
// phase from LED 3 and expects LEDs 1 and 5 to match it after each tick, even though LED 5 belongs
// to the other phase row.
void TestSectionEditor::blinkingLedsBlinkInStep()
{
    // I-phase: green blinks, middle on, right blinks; U-phase: middle blinks, the others off.
    Fixture f(profileText({{sectionId(1, kSecCurrentLed), 121}, {sectionId(1, kSecVoltageLed), 10}}));
    QVERIFY(f.showWindow());
    // Without this a real tick could fall between two checks and flip the LEDs unexpectedly.
    f.child<QTimer>("BlinkTimer")->stop(); // the test gives the ticks
    const QList<int> blinking = {3, 1, 5};
    bool phase = false;
    for (int tick = 0; tick < 3; ++tick) {
        tickBlinkTimer(f);
        // The phase before the first tick is not known, so the change of state is checked only
        // from the second tick on.
        if (tick > 0)
            QCOMPARE(led(f, 3)->isOn(), !phase);
        phase = led(f, 3)->isOn();
        for (int j : blinking)
            QCOMPARE(led(f, j)->isOn(), phase);
        // Steady LEDs are left alone.
        QVERIFY(led(f, 2)->isOn());
        QVERIFY(!led(f, 4)->isOn());
        QVERIFY(!led(f, 6)->isOn());
    }
    // An LED that starts to blink joins the others at the next tick.
    QTest::mouseClick(led(f, 4), Qt::LeftButton);
    // The click turns the stored 10 into 11. The new LED is on at once, whatever the others show
    // at that moment, so it must take over the common phase at the next tick; toggling its own
    // state could leave it opposite to them for good.
    QCOMPARE(led(f, 4)->tag(), "blink");
    for (int tick = 0; tick < 2; ++tick) {
        tickBlinkTimer(f);
        phase = !phase;
        for (int j : {3, 1, 5, 4})
            QCOMPARE(led(f, j)->isOn(), phase);
    }
    // The timer runs on its own with the window.
    Fixture g;
    // The second window has not been shown, so the timer is already running once the window object
    // exists.
    QVERIFY(g.child<QTimer>("BlinkTimer")->isActive());
    QCOMPARE(g.child<QTimer>("BlinkTimer")->interval(), 400);
}

// Forward conditions.

void TestSectionEditor::addingConditions()
{
    Fixture f;
    QVERIFY(f.showWindow());
    selectSection(f, 2);
    QVERIFY(doubleClickType(f, kTypeCurrentBelow));
    QCOMPARE(f.raw(sectionId(2, kSecForwardCount)), 1);
    QCOMPARE(f.raw(condTypeId(2, 1)), kTypeCurrentBelow);
    // A new condition starts with threshold 0 and is appended after the existing ones; its count,
    // type and caption are updated by the same double click.
    QCOMPARE(f.raw(condValueId(2, 1)), 0);
    QCOMPARE(condText(f, 1)->text(), englishCaption(kTypeCurrentBelow));
    QCOMPARE(shownConditions(f), std::pair(1, 0));
    QVERIFY(f.profile.modified);

    // A stale AND in the link row is set to OR when the second condition joins.
    f.setRaw(condLinkId(2, 1), 1);
    QVERIFY(doubleClickType(f, kTypeVoltageAbove));
    QCOMPARE(f.raw(sectionId(2, kSecForwardCount)), 2);
    QCOMPARE(shownConditions(f), std::pair(2, 1));
    QVERIFY(!condLink(f, 1)->isChecked());
    QCOMPARE(condLink(f, 1)->currentText(), "OR");
    QCOMPARE(condText(f, 2)->text(), englishCaption(kTypeVoltageAbove));
    // The same type may be added again; other sections stay empty.
    QVERIFY(doubleClickType(f, kTypeVoltageAbove));
    QCOMPARE(f.raw(condTypeId(2, 3)), kTypeVoltageAbove);
    QCOMPARE(f.raw(sectionId(1, kSecForwardCount)), 0);
    QCOMPARE(f.raw(sectionId(3, kSecForwardCount)), 0);
    QVERIFY(f.box.shown.isEmpty());
}

void TestSectionEditor::addingIsRefusedAtFive_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("message");
    QTest::addRow("five conditions") << 5 << Language::kEnglish << "No more conditions possible";
    // The display stops at five rows for a larger stored count. The refused double click must not
    // correct the 7 to 5 either, which the comparison of the snapshots covers.
    QTest::addRow("stored count 7 shows five") << 7 << Language::kEnglish << "No more conditions possible";
    QTest::addRow("German") << 5 << Language::kGerman << "Keine weiteren Bedingungen möglich";
}

void TestSectionEditor::addingIsRefusedAtFive()
{
    QFETCH(int, count);
    QFETCH(int, language);
    QFETCH(QString, message);
    Fixture f(profileText({{sectionId(1, kSecForwardCount), count}}), language);
    QVERIFY(f.showWindow());
    QCOMPARE(shownConditions(f), std::pair(5, 4));
    const QMap<int, int> before = snapshot(f.capsule);
    // True here only says that the item was found and double-clicked; the refusal shows in the
    // single message and the unchanged capsule.
    QVERIFY(doubleClickType(f, kTypeCurrentBelow));
    QCOMPARE(f.box.shown.size(), 1);
    QCOMPARE(f.box.shown.first().text, message);
    QCOMPARE(changedIds(before, snapshot(f.capsule)), QList<int>());
    QVERIFY(!f.profile.modified);
}

void TestSectionEditor::removeCondition_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QList<int>>("raws");
    QTest::addColumn<QList<int>>("links");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QList<int>>("typesAfter");
    QTest::addColumn<QList<double>>("shownAfter");
    QTest::addColumn<QList<int>>("linksAfter"); // links in use afterwards

    const QList<int> threeTypes = {kTypeCurrentBelow, kTypeVoltageAbove, kTypeTemperature};
    const QList<int> threeRaws = {100, 47, 90}; // 5 A, 2.35 V, 45 °C
    const QList<int> andOr = {1, 0};
    // Removing condition r moves the later types and thresholds up by one and drops link r, so
    // later links move up too. From the links 1, 0 removing the first leaves 0, and removing the
    // second leaves 1. Removing the last condition leaves the link in front of it out of use.
    QTest::addRow("first of three moves both up with thresholds and link")
        << threeTypes << threeRaws << andOr << 1
        << QList<int>{kTypeVoltageAbove, kTypeTemperature} << QList<double>{2.35, 45.0} << QList<int>{0};
    QTest::addRow("middle of three keeps the link in front")
        << threeTypes << threeRaws << andOr << 2
        << QList<int>{kTypeCurrentBelow, kTypeTemperature} << QList<double>{5.0, 45.0} << QList<int>{1};
    QTest::addRow("last of three") << threeTypes << threeRaws << andOr << 3
        << QList<int>{kTypeCurrentBelow, kTypeVoltageAbove} << QList<double>{5.0, 2.35} << QList<int>{1};
    QTest::addRow("first of two") << QList<int>{kTypeVoltageAbove, kTypeCurrentBelow} << QList<int>{47, 100}
        << QList<int>{1} << 1 << QList<int>{kTypeCurrentBelow} << QList<double>{5.0} << QList<int>{};
    QTest::addRow("the only condition") << QList<int>{kTypeVoltageAbove} << QList<int>{47} << QList<int>{} << 1
        << QList<int>{} << QList<double>{} << QList<int>{};
    // Link 2, an AND, goes out together with condition 2: the links 0, 1, 0, 1 become 0, 0, 1. The
    // thresholds 3 and 20 have scale 20 and read 0.15 and 1.0, while 90 has the temperature scale
    // 2 and reads 45.
    QTest::addRow("second of five shifts all links")
        << QList<int>{kTypeCurrentBelow, kTypeVoltageAbove, kTypeTemperature, kTypeVoltageRise, kTypeCurrentBelow}
        << QList<int>{100, 47, 90, 3, 20} << QList<int>{0, 1, 0, 1} << 2
        << QList<int>{kTypeCurrentBelow, kTypeTemperature, kTypeVoltageRise, kTypeCurrentBelow}
        << QList<double>{5.0, 45.0, 0.15, 1.0} << QList<int>{0, 0, 1};
}

void TestSectionEditor::removeCondition()
{
    QFETCH(QList<int>, types);
    QFETCH(QList<int>, raws);
    QFETCH(QList<int>, links);
    QFETCH(int, removed);
    QFETCH(QList<int>, typesAfter);
    QFETCH(QList<double>, shownAfter);
    QFETCH(QList<int>, linksAfter);
    const int section = 5;
    Capsule source;
    auto put = [&source](int id, int raw) { source.PutDataToCapsule(HiByte(id), LoByte(id), raw); };
    put(sectionId(section, kSecForwardCount), int(types.size()));
    for (int k = 1; k <= types.size(); ++k) {
        put(condTypeId(section, k), types[k - 1]);
        put(condValueId(section, k), raws[k - 1]);
        if (k <= links.size())
            put(condLinkId(section, k), links[k - 1]);
    }
    Fixture f(FormatProfileFile(source, QString()));
    QVERIFY(f.showWindow());
    selectSection(f, section);
    // Removal is by a double click on the caption field of the condition, the counterpart of the
    // double click in the type list that adds one.
    doubleClick(condText(f, removed));

    const int n = int(typesAfter.size());
    QCOMPARE(f.raw(sectionId(section, kSecForwardCount)), n);
    // n conditions have n - 1 links; MaxVal keeps the expected number at 0 instead of -1 when the
    // only condition was removed.
    QCOMPARE(shownConditions(f), std::pair(n, MaxVal(n - 1, 0)));
    for (int k = 1; k <= n; ++k) {
        QCOMPARE(f.raw(condTypeId(section, k)), typesAfter[k - 1]);
        QCOMPARE(condValue(f, k)->value(), shownAfter[k - 1]);
        QCOMPARE(condText(f, k)->text(), englishCaption(typesAfter[k - 1]));
    }
    // Stops before n, because the link slot of the last remaining condition is not in use and its
    // stored value is left open.
    for (int k = 1; k < n; ++k) {
        QCOMPARE(f.raw(condLinkId(section, k)), linksAfter[k - 1]);
        QCOMPARE(condLink(f, k)->isChecked(), linksAfter[k - 1] == 1);
    }
    QVERIFY(f.profile.modified);
}

void TestSectionEditor::editingThresholdAndLink()
{
    Fixture f(profileText({{sectionId(6, kSecForwardCount), 2},
                           {condTypeId(6, 1), kTypeVoltageAbove},
                           {condTypeId(6, 2), kTypeTemperature}}));
    QVERIFY(f.showWindow());
    selectSection(f, 6);
    // Thresholds are entered in the unit of their type.
    Fixture::type(condValue(f, 1), "2.35");
    // The same kind of editor scales by the type of its condition: 2.35 V times 20 is 47, while
    // 45.2 °C times 2 is 90.4 and is stored as 90. Reading back gives 45.0, so the editor must
    // show the stored value and not the typed text.
    QCOMPARE(f.raw(condValueId(6, 1)), 47);
    Fixture::type(condValue(f, 2), "45.2");
    QCOMPARE(f.raw(condValueId(6, 2)), 90);
    QCOMPARE(condValue(f, 2)->value(), 45.0); // what the capsule keeps
    QVERIFY(f.profile.modified);

    QTest::mouseClick(condLink(f, 1), Qt::LeftButton);
    QCOMPARE(f.raw(condLinkId(6, 1)), 1);
    QCOMPARE(condLink(f, 1)->currentText(), "AND");
    QTest::keyClick(condLink(f, 1), Qt::Key_Space);
    QCOMPARE(f.raw(condLinkId(6, 1)), 0);
}

// Nominal voltage.

void TestSectionEditor::editorsReadAndWriteTheLanguagesNumbers_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("raw");      // maximum charging current of section 1, in 1/20 A
    QTest::addColumn<QString>("shown");
    // The display has one decimal place but the profile keeps more: 26.75 times 20 is 535, shown
    // as 26.8. Writing back the displayed text would give 536.
    QTest::addRow("English") << Language::kEnglish << "26.75" << 535 << "26.8";
    QTest::addRow("German, decimal comma") << Language::kGerman << "26,75" << 535 << "26,8";
    QTest::addRow("German, a point is taken too") << Language::kGerman << "26.75" << 535 << "26,8";
    QTest::addRow("German, a whole number") << Language::kGerman << "12" << 240 << "12,0";
}

void TestSectionEditor::editorsReadAndWriteTheLanguagesNumbers()
{
    QFETCH(int, language);
    QFETCH(QString, typed);
    Fixture f({}, language);
    Fixture::type(sectionLimit(f, 1), typed);
    // QTEST compares with the column of the given name in the current row, which is why raw and
    // shown are not fetched above.
    QTEST(f.raw(SectionBaseId(1) + kSecMaxCurrent), "raw");
    QTEST(sectionLimit(f, 1)->text(), "shown");
}

void TestSectionEditor::nominalVoltageDialog_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("texts"); // caption, question, the three buttons
    QTest::addRow("English") << Language::kEnglish
        << QStringList{" Change nominal battery voltage",
                       "The nominal voltage of the battery has been changed. Would you like to adapt all voltage "
                       "related values of the profile to the new nominal voltage automatically?",
                       "Adapt all values", "Change nominal voltage only", "Cancel"};
    QTest::addRow("German") << Language::kGerman
        << QStringList{" Nennspannung der Batterie ändern",
                       "Die Nennspannung der Batterie wurde geändert. Wollen Sie alle zugehörigen Spannungswerte "
                       "der Kennlinie automatisch an die neue Nennspannung anpassen?",
                       "Alle Werte anpassen", "Nur Nennspannung ändern", "Abbrechen"};
}

void TestSectionEditor::nominalVoltageDialog()
{
    QFETCH(int, language);
    QFETCH(QStringList, texts);
    Fixture f({}, language);
    QStringList seen;
    bool fixedSize = false;
    bool modeless = false;
    Qt::WindowFlags flags;
    QStringList tabOrder;
    // The answer has to be set up before the value is typed, because the typing below opens the
    // dialog and the checks after it expect it answered. The lambda looks at the dialog while it
    // is open and stores its findings in locals, since a QCOMPARE failing inside it would leave
    // only the lambda.
    f.answerNominalVoltage("btnCancel", [&](NominalVoltageDialog *d) {
        seen << d->windowTitle() << d->findChild<QLabel *>("lblChangedNomVolt")->text();
        for (const char *name : {"btnChangeAll", "btnChangeNomVolt", "btnCancel"})
            seen << d->findChild<QPushButton *>(name)->text();
        // Equal minimum and maximum sizes are how a widget of fixed size is recognised.
        fixedSize = d->minimumSize() == d->maximumSize();
        modeless = !d->isModal() && QApplication::activeModalWidget() == nullptr;
        flags = d->windowFlags();
        // Follows the focus chain from the first button, so the recorded names give the order in
        // which Tab reaches the three buttons.
        QWidget *w = d->findChild<QPushButton *>("btnChangeAll");
        for (int i = 0; i < 3; ++i, w = w->nextInFocusChain())
            tabOrder << w->objectName();
    });
    Fixture::type(f.edit(0), "48");
    QCOMPARE(f.nominalVoltageDialogs, 1);
    QCOMPARE(seen, texts);
    QVERIFY(fixedSize);
    QVERIFY(modeless);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QCOMPARE(tabOrder, QStringList({"btnChangeAll", "btnChangeNomVolt", "btnCancel"}));
    // Each change shows a dialog of its own; the answered one is gone.
    QCOMPARE(f.window->nominalVoltageDialog(), nullptr);
    // Looks for leftover children as well as the window's own pointer, so a dialog that was only
    // hidden after its answer would be noticed.
    QCOMPARE(f.window->findChildren<NominalVoltageDialog *>().size(), 0);
}

void TestSectionEditor::adaptAllValues_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("rawAfter");
    // Each row repeats the whole conversion and checks one identifier. The booster, derating,
    // reference temperature and battery temperature rows expect values that conversionProfile()
    // does not set; they must come through the conversion as they were.
    QTest::addRow("nominal voltage 72 -> 48 V") << int(kParNominalVoltage) << 960;
    QTest::addRow("Batt_Spannung_Ueber 90 -> 60 V") << kParOverVoltage << 1200;
    QTest::addRow("Max_Lade_Spannung section 1 86.4 -> 57.6 V") << sectionId(1, kSecMaxVoltage) << 1152;
    QTest::addRow("Max_Lade_Spannung section 7") << sectionId(7, kSecMaxVoltage) << 1152;
    QTest::addRow("type-10 threshold 84 -> 56 V") << condValueId(1, 1) << 1120;
    QTest::addRow("type-11 threshold 1.5 -> 1.0 V") << condValueId(2, 1) << 20;
    // Section 4 has no condition count in this profile, yet its fifth slot is converted: the type
    // stored in the slot decides, not whether the condition is in use.
    QTest::addRow("type-10 slot beyond the count") << condValueId(4, 5) << 1120;
    QTest::addRow("type-30 current threshold kept") << condValueId(1, 2) << 100;
    QTest::addRow("type-20 temperature threshold kept") << condValueId(2, 2) << 90;
    QTest::addRow("Max_Lade_Strom kept") << sectionId(1, kSecMaxCurrent) << 600;
    QTest::addRow("booster minimum kept") << kParBoosterMin << 120;
    QTest::addRow("booster maximum kept") << kParBoosterMax << 200;
    QTest::addRow("battery temperature limit kept") << kParOverTemperature << 110;
    QTest::addRow("derating temperature kept") << int(kParDeratingZero) << 100;
    QTest::addRow("reference temperature kept") << kParReferenceTemperature << 50;
    QTest::addRow("condition type kept") << condTypeId(1, 1) << kTypeVoltageAbove;
}

void TestSectionEditor::adaptAllValues()
{
    QFETCH(int, id);
    QFETCH(int, rawAfter);
    Fixture f(conversionProfile());
    QVERIFY(f.showWindow());
    f.answerNominalVoltage("btnChangeAll");
    Fixture::type(f.edit(0), "48");
    QCOMPARE(f.nominalVoltageDialogs, 1);
    // The result is 1 after adapting all values, 2 after changing the nominal voltage only, 3
    // after cancelling, and 0 while the dialog still waits for its answer.
    QCOMPARE(f.window->SpgKonvertResult(), 1);
    QCOMPARE(f.raw(id), rawAfter);
    QVERIFY(f.profile.modified);
    // The editors show the converted profile.
    QCOMPARE(f.edit(0)->value(), 48.0);
    QCOMPARE(f.edit(8)->value(), 60.0);
    QCOMPARE(sectionLimit(f, 2)->value(), 57.6);
    QCOMPARE(condValue(f, 1)->value(), 56.0);
    // The second condition is a current threshold: its raw 100 still reads 5.0 A, next to a
    // voltage threshold that went from 84 to 56 V.
    QCOMPARE(condValue(f, 2)->value(), 5.0);
}

void TestSectionEditor::conversionRoundsAndClamps_data()
{
    QTest::addColumn<int>("fromRaw"); // nominal voltage, 1/20 V
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("rawBefore");
    QTest::addColumn<int>("rawAfter");
    // 2000 is 100 V, so going to 50 V halves the values. 500.5 is rounded to 500 and 501.5 to 502,
    // each to the even neighbour. From 12 to 600 V the factor is 50: 1800 would become 90000 and
    // is held at 65535, the largest 16-bit value, while 1000 fits as 50000.
    QTest::addRow("ratio 0.5: 1001 -> 500 (half to even)") << 2000 << "50" << 1001 << 500;
    QTest::addRow("ratio 0.5: 1003 -> 502 (half to even)") << 2000 << "50" << 1003 << 502;
    QTest::addRow("ratio 0.5: 1002 -> 501") << 2000 << "50" << 1002 << 501;
    QTest::addRow("12 -> 600 V: 1800 stops at 65535") << 240 << "600" << 1800 << 65535;
    QTest::addRow("12 -> 600 V: 1000 -> 50000") << 240 << "600" << 1000 << 50000;
    QTest::addRow("zero stays zero") << 1440 << "24" << 0 << 0;
}

void TestSectionEditor::conversionRoundsAndClamps()
{
    QFETCH(int, fromRaw);
    QFETCH(QString, to);
    QFETCH(int, rawBefore);
    QFETCH(int, rawAfter);
    // The same raw value in the three kinds of place.
    const QList<int> ids = {kParOverVoltage, sectionId(3, kSecMaxVoltage), condValueId(6, 2)};
    Fixture f(profileText({{kParNominalVoltage, fromRaw},
                           {ids[0], rawBefore},
                           {ids[1], rawBefore},
                           {condTypeId(6, 2), kTypeVoltageRise},
                           {ids[2], rawBefore}}));
    f.answerNominalVoltage("btnChangeAll");
    Fixture::type(f.edit(0), to);
    for (int id : ids)
        QCOMPARE(f.raw(id), rawAfter);
}

void TestSectionEditor::answersWithoutConversion_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("modifiedBefore");
    QTest::addColumn<int>("nominalRaw"); // in the profile before the change
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("changed");
    QTest::addColumn<bool>("modifiedAfter");
    QTest::addColumn<double>("shown");
    const QList<int> nothing;
    const QList<int> nominal = {kParNominalVoltage};
    QTest::addRow("nominal voltage only") << "btnChangeNomVolt" << false << 1440 << 2 << nominal << true << 48.0;
    QTest::addRow("Cancel") << "btnCancel" << false << 1440 << 3 << nothing << false << 72.0;
    QTest::addRow("Cancel keeps a modified profile modified") << "btnCancel" << true << 1440 << 3 << nothing << true << 72.0;
    QTest::addRow("close box") << "close box" << false << 1440 << 3 << nothing << false << 72.0;
    QTest::addRow("Escape") << "Escape" << false << 1440 << 3 << nothing << false << 72.0;
    // The editor shows a stored 700 V as it is (beyond its range); Cancel keeps what the profile holds.
    QTest::addRow("Cancel keeps a value beyond the editor's range") << "btnCancel" << false << 14000 << 3 << nothing << false << 700.0;
}

void TestSectionEditor::answersWithoutConversion()
{
    QFETCH(QString, how);
    QFETCH(bool, modifiedBefore);
    QFETCH(int, nominalRaw);
    QFETCH(int, result);
    QFETCH(QList<int>, changed);
    QFETCH(bool, modifiedAfter);
    QFETCH(double, shown);
    Fixture f(profileText({{kParNominalVoltage, nominalRaw}, {sectionId(1, kSecMaxVoltage), 1728}}));
    QVERIFY(f.showWindow());
    // Changes an unrelated value to set the modified mark. The snapshot is taken afterwards, so
    // this edit is not counted among the changes made by the answer.
    if (modifiedBefore)
        Fixture::type(f.edit(4), "20");
    QCOMPARE(f.profile.modified, modifiedBefore);
    const QMap<int, int> before = snapshot(f.capsule);

    // Stays empty for the rows that name a button, and the fixture then uses that button. For the
    // close box and Escape the function takes the place of the button click.
    std::function<void(NominalVoltageDialog *)> answer;
    if (how == "close box")
        answer = [](NominalVoltageDialog *d) { d->windowHandle()->close(); };
    else if (how == "Escape")
        answer = [](NominalVoltageDialog *d) { QTest::keyClick(d, Qt::Key_Escape); };
    f.answerNominalVoltage(how, {}, answer);
    Fixture::type(f.edit(0), "48");

    QCOMPARE(f.nominalVoltageDialogs, 1);
    QCOMPARE(f.window->SpgKonvertResult(), result);
    QCOMPARE(changedIds(before, snapshot(f.capsule)), changed);
    // Cancel must restore the mark to what it was before, not simply clear it; the row with a
    // profile modified beforehand is the one that tells the two apart.
    QCOMPARE(f.profile.modified, modifiedAfter);
    QCOMPARE(f.edit(0)->value(), shown);
    QCOMPARE(f.window->nominalVoltageDialog(), nullptr);
}

void TestSectionEditor::secondChangeWhileOpenIsNotApplied_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("typed") << "typed";
    QTest::addRow("arrow key") << "arrow key";
    QTest::addRow("set by the program") << "program";
}

// While the dialog waits, a second change of the nominal voltage must neither replace the first
// nor open another dialog; it only brings the waiting dialog back. The three rows change the
// editor by typing, by key and from code.
void TestSectionEditor::secondChangeWhileOpenIsNotApplied()
{
    QFETCH(QString, how);
    Fixture f(conversionProfile());
    QVERIFY(f.showWindow());
    bool restored = false;
    bool stillWaiting = false;
    f.answerNominalVoltage("btnChangeAll", [&](NominalVoltageDialog *d) {
        // Minimised on purpose, so that the check below can tell whether the second change brought
        // the dialog back into view.
        d->showMinimized();
        NumEdit *edit = f.edit(0);
        if (how == "typed")
            Fixture::type(edit, "60");
        else if (how == "arrow key")
            QTest::keyClick(edit, Qt::Key_Up);
        else
            edit->setValue(60);
        restored = !d->isMinimized() && d->isVisible();
        stillWaiting = f.window->SpgKonvertResult() == 0 && f.window->nominalVoltageDialog() == d
                       && f.window->findChildren<NominalVoltageDialog *>().size() == 1;
    });
    Fixture::type(f.edit(0), "48");
    QVERIFY(restored);
    QVERIFY(stillWaiting);
    QCOMPARE(f.nominalVoltageDialogs, 1);
    // The first change is decided by the answer, with its own ratio 48 / 72.
    QCOMPARE(f.edit(0)->value(), 48.0);
    QCOMPARE(f.raw(kParNominalVoltage), 960);
    // With the second value, 60 V, this would be 1800 * 60 / 72 = 1500; 1200 shows that the ratio
    // of the first change was used.
    QCOMPARE(f.raw(kParOverVoltage), 1200);
    // The editor takes input again.
    f.answerNominalVoltage("btnChangeNomVolt");
    Fixture::type(f.edit(0), "24");
    QCOMPARE(f.nominalVoltageDialogs, 2);
    QCOMPARE(f.raw(kParNominalVoltage), 480);
}

void TestSectionEditor::mainWindowStaysOpenWhileDialogWaits_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("prompts");
    QTest::addRow("unmodified profile") << false << 0;
    QTest::addRow("modified profile: the save prompt comes first") << true << 1;
}

// Closing the main window is refused as long as the dialog has no answer, even after the save
// prompt has been answered with No. The refusal also restores the minimised dialog, and the
// modified mark stays as it was.
void TestSectionEditor::mainWindowStaysOpenWhileDialogWaits()
{
    QFETCH(bool, modified);
    QFETCH(int, prompts);
    Fixture f;
    QVERIFY(f.showWindow());
    if (modified)
        Fixture::type(f.edit(4), "20");
    f.box.answers = {kAnswerNo};
    bool closed = true;
    bool bothOpen = false;
    bool restored = false;
    f.answerNominalVoltage("btnCancel", [&](NominalVoltageDialog *d) {
        d->showMinimized();
        closed = f.window->close();
        bothOpen = f.window->isVisible() && d->isVisible();
        restored = !d->isMinimized();
    });
    Fixture::type(f.edit(0), "48");
    QVERIFY(!closed);
    QVERIFY(bothOpen);
    QVERIFY(restored);
    QCOMPARE(f.box.shown.size(), prompts);
    QCOMPARE(f.profile.modified, modified);
    // Once answered, the window closes as usual.
    f.box.answers = {kAnswerNo};
    QVERIFY(f.window->close());
}

void TestSectionEditor::editsWhileDialogWaitsKeepTheirMark()
{
    // The main window stays usable; an edit made meanwhile must not lose its modified mark on Cancel.
    Fixture f;
    QVERIFY(f.showWindow());
    // The lambda runs between the opening of the dialog and the click on Cancel, so the edit in
    // section 2 falls inside the waiting time. Cancel takes back the nominal voltage, 1440 again,
    // but must leave the 250 of section 2 and the mark it set.
    f.answerNominalVoltage("btnCancel", [&f](NominalVoltageDialog *) {
        QTest::mouseClick(f.child<QPushButton>("AbschnVor"), Qt::LeftButton);
        Fixture::type(sectionLimit(f, 1), "12.5");
    });
    Fixture::type(f.edit(0), "48");
    QCOMPARE(f.raw(sectionId(2, kSecMaxCurrent)), 250);
    QCOMPARE(f.raw(kParNominalVoltage), 1440);
    QVERIFY(f.profile.modified);
}

void TestSectionEditor::loadingAProfileDropsThePendingChange()
{
    // A profile loaded while the dialog waits is not converted, and the old nominal voltage is not put
    // into it: the question was about the profile that is gone.
    Fixture f;
    QVERIFY(f.showWindow());
    const QString path = f.folder.filePath("other.pfl");
    {
        // The surrounding block ends the life of the file object, which closes the file and writes
        // out its buffer before the window loads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(profileText({{kParNominalVoltage, 480}, {kParOverVoltage, 600}}));
    }
    f.dialog.results = {test::ScriptedFileDialog::chosen(path)};
    bool closedByLoad = false;
    f.answerNominalVoltage(
        "btnChangeAll",
        [&f, &closedByLoad](NominalVoltageDialog *d) {
            f.action("load_profile")->trigger();
            closedByLoad = !d->isVisible();
        },
        [](NominalVoltageDialog *) {});
    Fixture::type(f.edit(0), "48");
    QVERIFY(closedByLoad);
    QCOMPARE(f.window->nominalVoltageDialog(), nullptr);
    QCOMPARE(f.raw(kParNominalVoltage), 480);
    // Converting the loaded profile by 48/72 would have made this 400. The unchanged 600, the 24 V
    // in the editor and the cleared mark show that the pending change was dropped completely.
    QCOMPARE(f.raw(kParOverVoltage), 600);
    QCOMPARE(f.edit(0)->value(), 24.0);
    QVERIFY(!f.profile.modified);
}

// Provides main() with the QApplication that widgets need. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSectionEditor)
#include "tst_section_editor.moc"
