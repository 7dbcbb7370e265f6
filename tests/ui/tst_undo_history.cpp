// Undo and redo of profile edits and the window's modified mark, through the real main window.
#include "main_window_fixture.h"
#include "options_window.h"
#include "profile_history.h"
#include "program_settings_for_tests.h"
#include "properties_dialog.h"
#include "property_values.h"
#include "window_title.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QtTest>

using namespace kw;
using Fixture = test::MainWindowFixture;

namespace {

/// One kind of edit a user makes; it returns nothing and acts on the shown window.
using Edit = std::function<void(Fixture &)>;

// Index for Fixture::edit(), while the id below is for Fixture::raw(). Both lead to the same
// value, so a test can type through one and check through the other; change them together.
constexpr int kReferenceTemperatureEdit = 2; ///< CWNumEdit1_2
constexpr int kReferenceTemperatureId = 23;

// Turns a section and an offset in it into the id that Fixture::raw() takes, for example section 1
// with kSecForwardCount for the number of its conditions.
int SectionRow(int section, int offset)
{
    return SectionBaseId(section) + offset;
}

// Adds a condition as a user does from the keyboard: select a row of the type list and press
// Return. The row is a position in the list, not the type's number, which the item keeps under
// Qt::UserRole.
void AddCondition(Fixture &f, int row)
{
    auto *list = f.child<QListWidget>(QStringLiteral("BedingTypVW"));
    list->setCurrentRow(row);
    QTest::keyClick(list, Qt::Key_Return);
}

} // namespace

// Each test builds its own Fixture, so no profile, history or queued answer passes from one test,
// or one data row, to the next.
class TestUndoHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::useProgramSettings(); }
    void everyEditIsOneStep_data();
    void everyEditIsOneStep();
    void modifiedMarkFollowsSaveAndUndo();
    void newAndLoadStartAFreshHistory();
    void ctrlZGoesToTheWindowUnlessAFieldHoldsTypedText();
};

// Qt Test runs everyEditIsOneStep() once for each row added here, with the row's name as the data
// tag. The test body compares that tag with "condition removed", so that name can't be changed
// here alone.
void TestUndoHistory::everyEditIsOneStep_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("step"); // the undo item's text after the edit, without "&Undo "

    // The lambdas are wrapped in Edit because a row's values must have exactly the type of their
    // column; a bare lambda has a type of its own.
    QTest::addRow("typed value") << Edit([](Fixture &f) { Fixture::type(f.edit(kReferenceTemperatureEdit), "26.5"); })
                                 << "Reference temperature for voltages";
    // This row and the next type the same 48 into the same field and differ only in the button
    // that answers the question. The answer is set before the typing, so that it is there when the
    // question comes.
    QTest::addRow("adapt all values") << Edit([](Fixture &f) {
        f.answerNominalVoltage("btnChangeAll");
        Fixture::type(f.edit(0), "48");
    }) << "Nominal battery voltage (all values adapted)";
    QTest::addRow("nominal voltage only") << Edit([](Fixture &f) {
        f.answerNominalVoltage("btnChangeNomVolt");
        Fixture::type(f.edit(0), "48");
    }) << "Nominal battery voltage";
    // The %1 is filled in by the test body from item 2 of the type list, the row added here.
    // Another row here needs the same change there.
    QTest::addRow("condition added") << Edit([](Fixture &f) { AddCondition(f, 2); })
                                     << "Add condition: %1"; // the type's name
    // Two conditions are added so that one remains after the removal, and undo has to bring the
    // count from 1 back to 2.
    QTest::addRow("condition removed") << Edit([](Fixture &f) {
        AddCondition(f, 1);
        AddCondition(f, 3);
        f.window->history().restart(); // only the removal is the step under test
        QTest::mouseDClick(f.child<QLineEdit>(QStringLiteral("BedVorwText_1")), Qt::LeftButton);
    }) << "Remove condition 1";
    QTest::addRow("ventilation request") << Edit([](Fixture &f) {
        f.window->optionsCommand();
        QTest::mouseClick(f.window->optionsWindow()->findChild<QCheckBox *>("OptCPVentReq"), Qt::LeftButton);
    }) << "Ventilation Request";
    // The text is taken over by a direct call, not by a click on OK. The test body looks at the
    // dialog again after the undo if it is still there.
    QTest::addRow("comment") << Edit([](Fixture &f) {
        f.window->propertiesCommand();
        PropertiesDialog *dialog = f.window->propertiesDialog();
        dialog->findChild<QPlainTextEdit *>("CommentsTextBox")->setPlainText("line one\nline two");
        dialog->takeOverComment();
    }) << "Comment";
}

// Takes a snapshot before and after the edit, then checks that one undo leads back to the first
// and one redo to the second.
void TestUndoHistory::everyEditIsOneStep()
{
    QFETCH(Edit, edit);
    QFETCH(QString, step);
    Fixture f;
    QVERIFY(f.showWindow());
    QAction *undo = f.action("undo_edit");
    QAction *redo = f.action("redo_edit");
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());
    QCOMPARE(undo->text(), "&Undo");

    // A copy, not a reference: f.capsule changes with the edit, the undo and the redo, and the
    // comparisons need the state from before them.
    const Capsule started = f.capsule;
    edit(f);
    if (step.contains("%1"))
        step = step.arg(CondTypeName(f.child<QListWidget>("BedingTypVW")->item(2)->data(Qt::UserRole).toInt(), f.lang));
    const Capsule edited = f.capsule;
    const QString editedComment = f.profile.comment;
    // Makes sure that the edit did something, or the checks after undo would pass for nothing.
    // FirstChangedProperty() gives -1 when two capsules agree; the comment lies in the profile and
    // not in the capsule, so it is looked at separately.
    QVERIFY(FirstChangedProperty(started, edited) >= 0 || !editedComment.isEmpty());
    QCOMPARE(undo->text(), "&Undo " + step);
    QVERIFY(f.profile.modified);

    // One undo takes the whole edit back, however many values it changed.
    undo->trigger();
    // An edit recorded as two steps would leave the index at 1 here.
    QCOMPARE(f.window->history().stack().index(), 0);
    const Capsule &undone = f.capsule;
    // The snapshot was taken before this row added its two conditions, and its history restarted
    // after them. Undo therefore ends at two conditions, not at the snapshot, and the comparison
    // below would fail.
    if (QTest::currentDataTag() == QByteArray("condition removed")) {
        QCOMPARE(f.raw(SectionRow(1, kSecForwardCount)), 2);
    } else {
        QCOMPARE(FirstChangedProperty(undone, started), -1);
        QCOMPARE(f.profile.comment, QString());
        QVERIFY(!f.profile.modified);
    }
    QVERIFY(!undo->isEnabled());
    QCOMPARE(redo->text(), "&Redo " + step);
    // An open Properties dialog shows the comment the profile holds now: OK must not bring the undone one back.
    if (PropertiesDialog *dialog = f.window->propertiesDialog())
        QCOMPARE(dialog->findChild<QPlainTextEdit *>("CommentsTextBox")->toPlainText(), QString());

    // Redo must restore both parts of the edit, the capsule's values and the comment, and set the
    // modified mark again.
    redo->trigger();
    QCOMPARE(FirstChangedProperty(f.capsule, edited), -1);
    QCOMPARE(f.profile.comment, editedComment);
    QVERIFY(f.profile.modified);
}

void TestUndoHistory::modifiedMarkFollowsSaveAndUndo()
{
    Fixture f;
    QVERIFY(f.showWindow());
    const QString saved = f.folder.filePath("saved.pfl");
    // look() notes the mark and the title after each action, so that the two comparisons at the
    // end show the whole course at once.
    QList<bool> marks;
    QStringList titles;
    auto look = [&] {
        marks << f.window->isWindowModified();
        titles << test::ShownTitle(*f.window).section(" - ", 1);
    };
    look();
    Fixture::type(f.edit(kReferenceTemperatureEdit), "26.5");
    look();
    // The scripted dialog takes its result from this list, so the path has to be in it before the
    // save is triggered.
    f.dialog.results.append(test::ScriptedFileDialog::chosen(saved));
    f.action("save_profile")->trigger();
    look();
    Fixture::type(f.edit(kReferenceTemperatureEdit), "27.5");
    look();
    f.action("undo_edit")->trigger(); // back to what the file holds
    look();
    // Goes back past the save to the starting value. The file holds 26.5, so the profile counts as
    // modified although nothing is left to undo.
    f.action("undo_edit")->trigger(); // before the save
    look();
    f.action("redo_edit")->trigger();
    look();
    // In order: start, 26.5 typed, saved, 27.5 typed, undone to 26.5, undone to the start, redone
    // to 26.5. The mark is off at the start and wherever the value equals the saved one.
    QCOMPARE(marks, QList<bool>({false, true, false, true, false, true, false}));
    // The first two titles date from before the save, when there was no file name to show, and are
    // skipped.
    QCOMPARE(titles.mid(2), QStringList({saved, saved + "*", saved, saved + "*", saved}));
    // The capsule holds scaled raw numbers, so the shown 26.5 is converted with the parameter's
    // own scale before it is compared.
    QCOMPARE(f.raw(kReferenceTemperatureId), RawFromShown(26.5, f.capsule.GetScaleOfPar(HiByte(kReferenceTemperatureId), LoByte(kReferenceTemperatureId))).value());
}

void TestUndoHistory::newAndLoadStartAFreshHistory()
{
    Fixture f;
    QVERIFY(f.showWindow());
    const QString file = f.folder.filePath("other.pfl");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(test::profileText({}));
    // Closing writes out what QFile still buffers; the load further down reads the file by its
    // name.
    out.close();

    Fixture::type(f.edit(kReferenceTemperatureEdit), "26.5");
    f.box.answers = {kAnswerNo}; // the save question
    f.action("new_profile")->trigger();
    QVERIFY(!f.action("undo_edit")->isEnabled());
    QVERIFY(!f.window->isWindowModified());

    // A new edit gives the load a step to discard. Without it undo would already be disabled, and
    // the checks below would prove nothing about loading.
    Fixture::type(f.edit(kReferenceTemperatureEdit), "27.5");
    f.box.answers = {kAnswerNo};
    f.dialog.results.append(test::ScriptedFileDialog::chosen(file));
    f.action("load_profile")->trigger();
    QVERIFY(!f.action("undo_edit")->isEnabled());
    QVERIFY(!f.action("redo_edit")->isEnabled());
    QVERIFY(!f.window->isWindowModified());
}

void TestUndoHistory::ctrlZGoesToTheWindowUnlessAFieldHoldsTypedText()
{
    Fixture f;
    QVERIFY(f.showWindow());
    NumEdit *field = f.edit(kReferenceTemperatureEdit);
    // The two raw values tell the cases apart: the field's own undo leaves editedRaw in place, the
    // window's undo brings startRaw back.
    const int startRaw = f.raw(kReferenceTemperatureId);
    Fixture::type(field, "26.5");
    const int editedRaw = f.raw(kReferenceTemperatureId);
    QVERIFY(editedRaw != startRaw);

    // Typed but not entered: Ctrl+Z takes the typing back, the profile keeps the entered value.
    QTest::keyClicks(field, "9");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.raw(kReferenceTemperatureId), editedRaw);
    QVERIFY(f.action("undo_edit")->isEnabled());

    // Nothing typed: Ctrl+Z undoes the last edit, Ctrl+Y makes it again.
    QTest::keyClick(field, Qt::Key_Escape);
    // Leaving and entering the field again after Escape makes sure that it holds no typing of its
    // own, so the next Ctrl+Z is the window's.
    field->clearFocus();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.raw(kReferenceTemperatureId), startRaw);
    QTest::keyClick(field, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(f.raw(kReferenceTemperatureId), editedRaw);
}

// The class with Q_OBJECT is defined in a .cpp file, so moc's output has to be included after it;
// otherwise its meta-object is missing when linking.
QTEST_MAIN(TestUndoHistory)
#include "tst_undo_history.moc"
