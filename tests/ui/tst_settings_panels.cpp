// The general settings and the operation panel on their own: a fresh profile, the binding and the
// panel, without the window.
#include "capsule.h"
#include "general_settings_panel.h"
#include "num_edit.h"
#include "open_profile.h"
#include "operation_panel.h"
#include "profile_binding.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace kw;

namespace {

// Members are built in declaration order, so the language, capsule and profile already exist when
// the binding is constructed from them.
struct Binding
{
    Binding() : binding(capsule, profile, lang)
    {
        // The callback captures this and logs each requested refresh mode, so a test can compare
        // the whole history.
        binding.refresh = [this](int mode) { refreshes << mode; };
        binding.message = [](int) { return 1; };
    }
    // Reads the capsule directly by the two bytes of the id, so a check sees the stored raw value,
    // not what an editor displays.
    int raw(int id) const { return capsule.GetDataFromCapsule(HiByte(id), LoByte(id)); }
    template <typename T>
    static T *child(QWidget *panel, const QString &name)
    {
        T *found = panel->findChild<T *>(name);
        // QFAIL expands to a bare return, which does not fit a function returning a pointer, so
        // the failure is recorded through qFail.
        if (!found)
            QTest::qFail(qPrintable("no control " + name), __FILE__, __LINE__);
        return found;
    }

    Language lang{Language::kEnglish};
    Capsule capsule;
    OpenProfile profile;
    ProfileBinding binding;
    QList<int> refreshes;
};

/// Shows every general row in the panel, as the window's refresh does (FillingGui set).
void showAll(Binding &b, EditorPanel &panel)
{
    // Held in a named local so that it lives through the whole loop; a discarded temporary would
    // be gone before the first row is shown.
    const auto filling = b.binding.filling();
    for (const PropertyInfo &p : GeneralProperties())
        panel.showProperty(p.id);
}

} // namespace

class TestSettingsPanels : public QObject
{
    Q_OBJECT

private slots:
    void generalEditsWriteThrough();
    void reductionModeSwitchesTheRows();
    void nominalVoltageIsLeftToTheWindow();
    void operationModeShowsBoosterRows_data();
    void operationModeShowsBoosterRows();
};

void TestSettingsPanels::generalEditsWriteThrough()
{
    Binding b;
    GeneralSettingsPanel panel(b.binding, 3);
    showAll(b, panel);
    QCOMPARE(panel.editor(4)->value(), 16.0);
    // Filling the rows must not count as an edit.
    QVERIFY(!b.profile.modified);

    panel.editor(4)->setValue(20.25); // kept in whole raw units of 1/20 A
    // 20.25 * 20 = 405 exactly, so the editor reads back the same value without rounding.
    QCOMPARE(b.raw(25), 405);
    QCOMPARE(panel.editor(4)->value(), 20.25);
    QVERIFY(b.profile.modified);

    auto *third = Binding::child<QCheckBox>(&panel, "CheckTempSens_0");
    third->click();
    QCOMPARE(b.raw(kParTempSensors), 101);
    // The list covers the whole test: the check box asked for one refresh, and the earlier number
    // edit for none.
    QCOMPARE(b.refreshes, QList<int>{2});
    QVERIFY(!panel.editor(7)); // the battery temperature limit is not this panel's
}

void TestSettingsPanels::reductionModeSwitchesTheRows()
{
    Binding b;
    GeneralSettingsPanel panel(b.binding, 3);
    showAll(b, panel);
    auto *mode = Binding::child<QComboBox>(&panel, "Reduktions_art");
    mode->setCurrentIndex(1);
    QCOMPARE(b.raw(kParReductionMode), 1);
    // Editor 5 is now mapped to parameter 32, whose raw 88 appears as 44.0, two raw units to one
    // shown.
    QCOMPARE(b.binding.map.NumEditPar[5], 32);
    QCOMPARE(panel.editorCaption(5)->text(), b.lang.GetResText(1111));
    QCOMPARE(panel.editor(5)->value(), 44.0);
    QCOMPARE(panel.editor(5)->allowedMinimum(), 19.0);
    // Switching writes no value of the newly shown rows.
    QCOMPARE(b.raw(32), 88);
    QCOMPARE(b.raw(30), 400);
}

void TestSettingsPanels::nominalVoltageIsLeftToTheWindow()
{
    Binding b;
    GeneralSettingsPanel panel(b.binding, 3);
    showAll(b, panel);
    QSignalSpy edited(&panel, &GeneralSettingsPanel::nominalVoltageEdited);
    panel.editor(0)->setValue(48);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.first().at(0).toDouble(), 48.0);
    // The signal carries the new value first, then the previous one: 72 * 20 = 1440, the raw value
    // that stays stored.
    QCOMPARE(edited.first().at(1).toDouble(), 72.0);
    QCOMPARE(b.raw(kParNominalVoltage), 1440); // not stored: the window asks how to adapt the profile
}

void TestSettingsPanels::operationModeShowsBoosterRows_data()
{
    QTest::addColumn<int>("mode");
    QTest::addRow("Auto") << 0;
    QTest::addRow("Booster") << 1;
    QTest::addRow("CAN") << 2;
}

void TestSettingsPanels::operationModeShowsBoosterRows()
{
    QFETCH(int, mode);
    Binding b;
    OperationPanel panel(b.binding, 3);
    // isVisible() is false for children of a panel that is not shown, so the row checks below need
    // this.
    panel.show();
    showAll(b, panel);
    // Attached after the filling, so only signals from the mode change are counted.
    QSignalSpy shown(&panel, &OperationPanel::operationModeShown);
    Binding::child<QComboBox>(&panel, "ComboBetriebsart")->setCurrentIndex(mode);
    QCOMPARE(b.raw(kParOperationMode), mode);
    QCOMPARE(panel.editor(12)->isVisible(), mode == 1);
    QCOMPARE(panel.editor(13)->isVisible(), mode == 1);
    // Mode 0 is already selected, so choosing it emits nothing, represented by -1, and leaves the
    // profile unmodified.
    QCOMPARE(shown.isEmpty() ? -1 : shown.last().at(0).toInt(), mode == 0 ? -1 : mode);
    QCOMPARE(b.profile.modified, mode != 0);
    QVERIFY(panel.editor(8) && panel.editor(7));
}

QTEST_MAIN(TestSettingsPanels)
#include "tst_settings_panels.moc"
