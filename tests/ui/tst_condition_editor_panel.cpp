// The condition editor on its own: a fresh profile, the binding, and the panel, without the window.
#include "capsule.h"
#include "condition_editor_panel.h"
#include "messages.h"
#include "num_edit.h"
#include "open_profile.h"
#include "profile_binding.h"
#include "string_table.h"
#include "toggle_switch.h"
#include "value_helpers.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace kw;

namespace {

// The members are built in the order they are declared, and that order matters: binding takes
// capsule, profile and lang, and panel takes binding. The callbacks capture this, so a Panel must
// stay where it was built and not be copied.
struct Panel
{
    Panel() : binding(capsule, profile, lang), panel(binding, 3, 24)
    {
        capsule.condTypes().InitCondTypeTable(lang);
        binding.currentSection = 3;
        // The argument is ignored: every id from the base of section 3 up to, but not including,
        // the base of section 4 is shown again.
        binding.refresh = [this](int) {
            for (int id = SectionBaseId(3); id < SectionBaseId(4); ++id)
                panel.showProperty(id);
        };
        // Answers OK without opening a box and records the code, so a test can check which
        // messages came and how many.
        binding.message = [this](int code) {
            messages << code;
            return int(kAnswerOk);
        };
        panel.fillTypeList();
        panel.show();
    }
    QListWidget *list() { return panel.findChild<QListWidget *>("BedingTypVW"); }
    QLineEdit *text(int k) { return panel.findChild<QLineEdit *>(QStringLiteral("BedVorwText_%1").arg(k)); }
    // Reads the capsule directly, so a test checks what was stored and not what the panel shows.
    int raw(int offset) const { return capsule.GetDataFromCapsule(HiByte(SectionBaseId(3) + offset), LoByte(SectionBaseId(3) + offset)); }
    void add(int row)
    {
        list()->setCurrentRow(row);
        QTest::keyClick(list(), Qt::Key_Return);
    }

    Language lang{Language::kEnglish};
    Capsule capsule;
    OpenProfile profile;
    ProfileBinding binding;
    ConditionEditorPanel panel;
    QList<int> messages;
};

} // namespace

class TestConditionEditorPanel : public QObject
{
    Q_OBJECT

private slots:
    void addShowAndRemove();
    void noSixthCondition();
    void lastSectionTakesNone();
};

void TestConditionEditorPanel::addShowAndRemove()
{
    Panel p;
    // The expected type codes come from the list's own items, so the test does not depend on their
    // values.
    const int types[] = {p.list()->item(0)->data(Qt::UserRole).toInt(), p.list()->item(4)->data(Qt::UserRole).toInt(),
                         p.list()->item(6)->data(Qt::UserRole).toInt()};
    p.add(0);
    p.add(4);
    p.add(6);
    QCOMPARE(p.raw(kSecForwardCount), 3);
    for (int k = 0; k < 3; ++k)
        QCOMPARE(p.raw(kSecFirstCondition + 3 * k), types[k]);
    // The text boxes count from 1, so three conditions fill boxes 1 to 3 and box 4 stays hidden.
    QVERIFY(p.text(3)->isVisible() && !p.text(4)->isVisible());
    QCOMPARE(p.text(2)->text(), p.list()->item(4)->text());
    QVERIFY(p.profile.modified);

    // A double click on the middle row removes it; the last one moves up with its threshold.
    p.capsule.PutDataToCapsule(HiByte(SectionBaseId(3) + kSecFirstCondition + 7), LoByte(SectionBaseId(3) + kSecFirstCondition + 7), 42);
    // Each condition takes three cells. The 42 was put at offset 7 = 3 * 2 + 1, in the third
    // condition, and must be found at 4 = 3 * 1 + 1 once that condition is the second.
    QTest::mouseDClick(p.text(2), Qt::LeftButton);
    QCOMPARE(p.raw(kSecForwardCount), 2);
    QCOMPARE(p.raw(kSecFirstCondition + 3), types[2]);
    QCOMPARE(p.raw(kSecFirstCondition + 4), 42);
    QVERIFY(!p.text(3)->isVisible());
    QVERIFY(p.messages.isEmpty());
}

void TestConditionEditorPanel::noSixthCondition()
{
    Panel p;
    // Adding the same type again is allowed, so five of the six calls succeed. The sixth leaves
    // the count at 5 and gives exactly one message.
    for (int i = 0; i < 6; ++i)
        p.add(1);
    QCOMPARE(p.raw(kSecForwardCount), 5);
    QCOMPARE(p.messages, QList<int>{kMsgNoMoreConditions});
}

void TestConditionEditorPanel::lastSectionTakesNone()
{
    Panel p;
    p.binding.currentSection = kSectionCount;
    p.panel.sectionChanged();
    QVERIFY(!p.list()->isEnabled());
    p.binding.currentSection = 1;
    p.panel.sectionChanged();
    QVERIFY(p.list()->isEnabled());
}

QTEST_MAIN(TestConditionEditorPanel)
#include "tst_condition_editor_panel.moc"
