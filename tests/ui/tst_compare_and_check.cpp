/*
 * Drives the editor window and a modelled charger end to end, and checks comparing, checking and
 * sending a profile. A test edits the window's capsule, or writes a second profile to disk,
 * triggers a window action and then looks at what the dialogs and message boxes showed and at what
 * the charger holds. Answers are scripted beforehand, because an action that opens a modal dialog
 * does not return until that dialog is closed. Profile data is set as raw integers: voltages and
 * currents count in twentieths, so 960 is 48 V. Test mode has to be on before the per-test cleanup
 * deletes the data folder.
 */
#include "comparison_dialog.h"
#include "findings_dialog.h"
#include "linked_window.h"
#include "modal_answer.h"
#include "num_edit.h"
#include "profile_backup.h"
#include "profile_file.h"
#include "program_settings_dialog.h"
#include "program_settings_for_tests.h"
#include "profile_check.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

using namespace kw;
using kw::test::ChargerIdentity;
using kw::test::LinkedWindow;

namespace {

/// What the comparison dialog showed: its summary and some cells of each row.
struct Shown
{
    QString summary;
    // One entry per table row, its chosen cells joined with "|", so that a single QCOMPARE covers
    // the number of rows, their order and their text.
    QStringList rows;
};

// Sections count from 1 here, while the section combo box counts from 0. The result is a whole
// property id; the capsule takes it split into its high and low byte.
int sectionRow(int section, int offset)
{
    return SectionBaseId(section) + offset;
}

// Writes the raw value straight into the capsule and touches no widget. A test that goes on to
// look at the editor's fields refreshes the window afterwards, as makeSectionOneEndBelowNominal()
// does.
void setShown(LinkedWindow &w, int id, int raw)
{
    w.capsule.PutDataToCapsule(HiByte(id), LoByte(id), raw);
}

/// The window writes a finding out in its words, without the rule ids of scripts and the manual.
const QString kBelowNominal = QStringLiteral("Section 1: the maximum charging voltage 40 V is below the nominal battery voltage 48 V.");

/// Section 1 ends at a voltage below the nominal one (40 V against 48 V), and leads on to section 2.
void makeSectionOneEndBelowNominal(LinkedWindow &w)
{
    // Raw 960 / 20 = 48 V nominal against raw 800 / 20 = 40 V for the section's end: the two
    // numbers kBelowNominal quotes. Change one and the other has to follow.
    setShown(w, kParNominalVoltage, 960);
    setShown(w, sectionRow(1, kSecMaxVoltage), 800);
    w.window->RefreshGuiFromCapsule(0);
}

/// The rows of the findings list: severity|section|finding.
QStringList findingRows(FindingsDialog *dialog)
{
    QStringList rows;
    auto *list = dialog->findChild<QTreeWidget *>("FindingsList");
    // A dialog without the list gives no rows instead of a crash, so the caller's comparison fails
    // with a readable message.
    for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        rows << item->text(0) + '|' + item->text(1) + '|' + item->text(2);
    }
    return rows;
}

/// Double-clicks the finding with that text; false when the list has none.
bool doubleClickFinding(FindingsDialog *dialog, const QString &text)
{
    auto *list = dialog->findChild<QTreeWidget *>("FindingsList");
    for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(2) == text) {
            // Emits the signal itself, so neither the item's position on screen nor mouse timing
            // matters. The function returns right after it and does not touch the list again,
            // whatever the handlers did to it.
            emit list->itemDoubleClicked(list->topLevelItem(i), 0);
            return true;
        }
    }
    return false;
}

/// The editor shows the section (combo index) and its field has the focus.
void verifyFieldShown(const LinkedWindow &w, int sectionIndex, const QString &field)
{
    QCOMPARE(w.window->findChild<QComboBox *>("ComboAbschnitt")->currentIndex(), sectionIndex);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    // A compound field may hand the focus to a widget inside it, so the focused widget's direct
    // parent may carry the name as well. A failed check leaves only this helper: the test is
    // marked as failed, but its caller runs on.
    QVERIFY2(focus->objectName() == field || (focus->parentWidget() && focus->parentWidget()->objectName() == field),
             qPrintable(focus->objectName()));
}

/// What a send does besides sending (test mode keeps the settings and backups apart from the user's).
void useSendSettings(bool readBack, bool backup, bool check = false)
{
    // The tests call this before they build their LinkedWindow. Since init() clears the settings,
    // it holds for one test only.
    test::useProgramSettings({readBack, backup, check});
}

} // namespace

// Each test builds a LinkedWindow of its own, so no profile, script or charger state passes from
// one to the next. What could pass on lies on disk and in the settings, and init() removes that. A
// slot whose name ends in _data supplies the rows for the test of the same name.
class TestCompareAndCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void compareWithFileListsWhatDiffers();
    void compareWithFileNotesOtherComments_data();
    void compareWithFileNotesOtherComments();
    void compareWithChargerLeavesTheEditorAlone();
    void compareWithChargerNamesRowsNotReceived();
    void checkListsFindingsAndShowsTheField();
    void doubleClickBeforeSendShowsTheFieldAndSendsNothing();
    void findingsAreWholeAtANarrowWidth_data();
    void findingsAreWholeAtANarrowWidth();
    void longFindingWrapsInsteadOfEnding();
    void sendAsksFirstWhenTheProfileContradictsItself_data();
    void sendAsksFirstWhenTheProfileContradictsItself();
    void sendKeepsABackupAndReadsBack();
    void failedBackupLeavesTheChargerUntouched();
};

// Qt runs this once, before the first init(). The order matters: init() deletes the data folder
// with everything in it, and without test mode that would be the user's own folder.
void TestCompareAndCheck::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

// Runs before each test function and again before each of its data rows. Leftovers would break
// later tests: sendKeepsABackupAndReadsBack() counts exactly one backup, and the folder it makes
// would stand where failedBackupLeavesTheChargerUntouched() has to put a plain file.
void TestCompareAndCheck::init()
{
    QDir(DefaultDataFolder()).removeRecursively();
    QSettings().clear();
}

void TestCompareAndCheck::compareWithFileListsWhatDiffers()
{
    LinkedWindow w;
    // A copy, so the change below goes into the file alone and the editor keeps its value. That
    // makes exactly one difference.
    Capsule file = w.capsule;
    const int current = sectionRow(2, kSecMaxCurrent);
    file.PutDataToCapsule(HiByte(current), LoByte(current), 535); // 26.75 A
    const QString path = w.folder.filePath("other.pfl");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(FormatProfileFile(file, QStringLiteral("another comment")));
    // Closing flushes the buffered bytes; the window opens the same path while out is still in
    // scope.
    out.close();

    w.dialog.results = {test::ScriptedFileDialog::chosen(path)};
    Shown shown;
    // Has to be set up before trigger(), which returns only once the dialog is closed. The lambda
    // reads the widgets while they exist and then rejects the dialog to let the action go on.
    test::answerModal<ComparisonDialog>([&shown](ComparisonDialog *dialog) {
        shown.summary = dialog->findChild<QLabel *>("CompareSummary")->text();
        auto *table = dialog->findChild<QTableWidget *>("ComparisonTable");
        for (int r = 0; r < table->rowCount(); ++r)
            shown.rows << table->item(r, 0)->text() + '|' + table->item(r, 4)->text();
        dialog->reject();
    });
    w.action("compare_file")->trigger();
    QCOMPARE(shown.summary, "Differences: 1");
    // Column 0 is the section and column 4 the file's value: raw 535 / 20 = 26.75. The file's
    // other comment adds no row and does not raise the count.
    QCOMPARE(shown.rows, QStringList{"2|26.75"});
    // Comparing only reads: the file's values must not end up in the edited profile.
    QVERIFY(!w.profile.modified);

    // The same file again: said plainly.
    w.dialog.results = {test::ScriptedFileDialog::chosen(w.folder.filePath("same.pfl"))};
    // Written from the editor's own capsule, so no value can differ. The dialog script above
    // merely names the path; the file has to exist by the time the action is triggered.
    QFile same(w.folder.filePath("same.pfl"));
    QVERIFY(same.open(QIODevice::WriteOnly));
    same.write(FormatProfileFile(w.capsule, QString()));
    same.close();
    test::answerModal<ComparisonDialog>([&shown](ComparisonDialog *dialog) {
        shown.summary = dialog->findChild<QLabel *>("CompareSummary")->text();
        dialog->reject();
    });
    w.action("compare_file")->trigger();
    QCOMPARE(shown.summary, "No differences.");
}

void TestCompareAndCheck::compareWithFileNotesOtherComments_data()
{
    QTest::addColumn<QString>("editorComment"); ///< as the properties dialog stores it
    QTest::addColumn<QString>("fileComment");   ///< null: the file is the editor's profile saved by Save
    QTest::addColumn<bool>("valueDiffers");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("noted");

    // A default-constructed QString is null, and the test tells that apart with isNull(): null
    // means that the window saves the file itself.
    const QString none;
    QTest::addRow("the same comment") << "Pack 48 V\r\n" << "Pack 48 V\r\n" << false << "No differences." << false;
    // Saved just now: the file's comment is what saving made of the editor's, which is no difference.
    QTest::addRow("saved from the editor, empty line and all") << "Pack 48 V\r\n\r\nCell 4711" << none << false
                                                               << "No differences." << false;
    QTest::addRow("another comment") << "Pack 48 V" << "Pack 24 V\r\n" << false << "No differences." << true;
    // The count stays at 1 although both the comment and a value differ: the note stands beside
    // the count and is not part of it.
    QTest::addRow("another comment and a value") << "Pack 48 V" << "Pack 24 V\r\n" << true << "Differences: 1" << true;
    QTest::addRow("only the file has one") << "" << "Pack 24 V\r\n" << false << "No differences." << true;
}

// A comment that differs is a note, as in the command line's diff: it never reaches the charger, so it
// is no difference of the profiles.
void TestCompareAndCheck::compareWithFileNotesOtherComments()
{
    QFETCH(QString, editorComment);
    QFETCH(QString, fileComment);
    QFETCH(bool, valueDiffers);
    QFETCH(QString, summary);
    QFETCH(bool, noted);
    LinkedWindow w;
    w.profile.comment = editorComment;
    const QString path = w.folder.filePath("other.pfl");
    // Saving through the window puts the comment through the program's own conversion. The row
    // thus checks that an untouched profile compares equal to its own file, even where saving
    // rewrites line ends or empty lines.
    if (fileComment.isNull()) {
        w.dialog.results = {test::ScriptedFileDialog::chosen(path)};
        w.action("save_profile")->trigger();
        QVERIFY(!w.profile.modified);
    } else {
        Capsule file = w.capsule;
        if (valueDiffers)
            file.PutDataToCapsule(HiByte(sectionRow(2, kSecMaxCurrent)), LoByte(sectionRow(2, kSecMaxCurrent)), 535);
        // There is no close() here: the destructor at the end of this block flushes and closes the
        // file before the comparison reads it.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(FormatProfileFile(file, fileComment));
    }

    w.dialog.results = {test::ScriptedFileDialog::chosen(path)};
    QString shownSummary;
    QString note;
    test::answerModal<ComparisonDialog>([&](ComparisonDialog *dialog) {
        shownSummary = dialog->findChild<QLabel *>("CompareSummary")->text();
        // A missing label and a hidden one both leave note empty, which is what a row without a
        // note expects. isHidden() asks about the label itself and does not depend on whether its
        // window is on screen.
        if (auto *label = dialog->findChild<QLabel *>("CompareCommentNote"); label && !label->isHidden())
            note = label->text();
        dialog->reject();
    });
    w.action("compare_file")->trigger();
    QCOMPARE(shownSummary, summary);
    QCOMPARE(note, noted ? "Note: the comments differ (a comment is not sent to the charger)." : "");
}

void TestCompareAndCheck::compareWithChargerLeavesTheEditorAlone()
{
    LinkedWindow w;
    QVERIFY(!w.action("compare_zlt")->isEnabled());
    w.run("connect_zlt");
    QVERIFY(w.action("compare_zlt")->isEnabled());
    const int voltage = sectionRow(1, kSecMaxVoltage);
    setShown(w, voltage, 1200);
    // Copied after the edit, so the check at the end expects the edited 1200 and not the value the
    // window started with.
    const Capsule before = w.capsule;
    w.profile.comment = QStringLiteral("Pack 48 V\r\n");
    QStringList rows;
    // Starts as true so that the check below fails if the dialog never appeared and the lambda did
    // not run.
    bool commentNoted = true;
    test::answerModal<ComparisonDialog>([&rows, &commentNoted](ComparisonDialog *dialog) {
        auto *table = dialog->findChild<QTableWidget *>("ComparisonTable");
        for (int r = 0; r < table->rowCount(); ++r)
            rows << table->item(r, 3)->text() + '|' + table->item(r, 4)->text();
        auto *note = dialog->findChild<QLabel *>("CompareCommentNote");
        commentNoted = note && !note->isHidden();
        dialog->reject();
    });
    w.run("compare_zlt");
    QCOMPARE(rows.size(), 1);
    QVERIFY(!commentNoted); // a charger keeps no comment to differ
    QVERIFY2(rows.first().startsWith("60|"), qPrintable(rows.first())); // 1200 / 20 in the editor
    // Covers the row that differs, where the charger's value could have replaced the edit, and two
    // rows that were not touched.
    for (int id : {voltage, int(kParNominalVoltage), sectionRow(3, kSecMaxCurrent)})
        QCOMPARE(w.capsule.GetDataFromCapsule(HiByte(id), LoByte(id)), before.GetDataFromCapsule(HiByte(id), LoByte(id)));
}

// A row the charger does not give is named as after Receive, and the comparison lists it as not
// received instead of comparing a value that did not come from the charger.
void TestCompareAndCheck::compareWithChargerNamesRowsNotReceived()
{
    // The charger leaves requests for this one property unanswered. The faults are handed over as
    // the window and its charger are built.
    test::ChargerFaults faults;
    faults.ignoreIds = {sectionRow(2, kSecMaxCurrent)};
    LinkedWindow w(faults);
    w.run("connect_zlt");
    // Answers the message about the unanswered row, and the operation carries on without it. The
    // report that follows finds the script used up and gets its box's first button.
    w.box.answers = {kAnswerIgnore};
    QStringList rows;
    test::answerModal<ComparisonDialog>([&rows](ComparisonDialog *dialog) {
        auto *table = dialog->findChild<QTableWidget *>("ComparisonTable");
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
            rows << cells.join('|');
        }
        dialog->reject();
    });
    w.run("compare_zlt");
    QCOMPARE(w.box.shown.size(), 2); // the row's Abort/Retry/Ignore, then the report
    QCOMPARE(w.box.shown.last().text, "163 of 164 properties were received. These were not received and keep their "
                                      "previous values:\nSection 2: Maximum charging current [A]");
    // The cells are section, name, unit, the editor's value and the charger's. The last one says
    // "not read" where a number would suggest that the charger had answered.
    QCOMPARE(rows, QStringList{"2|Section 2: Maximum charging current [A]|A|0|not read"});
}

void TestCompareAndCheck::checkListsFindingsAndShowsTheField()
{
    LinkedWindow w;
    w.window->show();
    // Keyboard focus and visibility are checked below, and both need a window that is really on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    makeSectionOneEndBelowNominal(w);
    w.action("check_profile")->trigger();
    auto *dialog = w.window->findChild<FindingsDialog *>();
    QVERIFY(dialog && dialog->isVisible());
    // The list blocks nothing: the window can be edited while it is open.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    const QStringList rows = findingRows(dialog);
    QVERIFY2(rows.contains("Warning|1|" + kBelowNominal), qPrintable(rows.join('\n')));
    // The pattern matches a separate word made of C or R and one digit, such as "C3". It is tried
    // on all rows, not just on the finding this test provokes.
    for (const QString &row : rows)
        QVERIFY2(!row.contains(QRegularExpression("\\b[CR][0-9]\\b")), qPrintable(row));

    QVERIFY(doubleClickFinding(dialog, kBelowNominal));
    verifyFieldShown(w, 0, "num1_2");
    QVERIFY(dialog->isVisible()); // still there to go on with

    // The field corrected, Check again lists the findings afresh; the command again shows the same list.
    setShown(w, sectionRow(1, kSecMaxVoltage), 1200); // 60 V
    dialog->findChild<QPushButton *>("CheckAgainButton")->click();
    QVERIFY(!findingRows(dialog).contains("Warning|1|" + kBelowNominal));
    setShown(w, sectionRow(1, kSecMaxVoltage), 800);
    w.action("check_profile")->trigger();
    // The second trigger has to refill the open list; a second dialog would make this 2.
    QCOMPARE(w.window->findChildren<FindingsDialog *>().size(), 1);
    QVERIFY(findingRows(dialog).contains("Warning|1|" + kBelowNominal));
    dialog->findChild<QPushButton *>("CloseButton")->click();
    // A closed dialog may live on until the event loop deletes it, so this check runs events while
    // it waits.
    QTRY_VERIFY(!w.window->findChild<FindingsDialog *>());
}

// Before a send, a double click shows the field with the list still open, and sends nothing: what the
// user then corrects goes out with the next Send, checked again, and only on "Send anyway" while
// findings remain.
void TestCompareAndCheck::doubleClickBeforeSendShowsTheFieldAndSendsNothing()
{
    useSendSettings(false, false, true);
    LinkedWindow w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    w.run("connect_zlt");
    makeSectionOneEndBelowNominal(w);
    // Taken after connecting and before the send, so that any write to the charger shows up as a
    // changed file.
    const QByteArray chargerBefore = w.model.activeProfileFile();
    bool clicked = false;
    // No button is pressed: the double click alone has to end the modal question, or the run()
    // below would not return.
    test::answerModal<FindingsDialog>([&clicked](FindingsDialog *dialog) { clicked = doubleClickFinding(dialog, kBelowNominal); });
    w.run("Profile_to");
    QVERIFY(clicked);
    QCOMPARE(w.model.activeProfileFile(), chargerBefore);
    QVERIFY(w.box.shown.isEmpty());
    verifyFieldShown(w, 0, "num1_2");

    auto *dialog = w.window->findChild<FindingsDialog *>();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(dialog->findChild<QLabel *>("FindingsSummary")->text(), "Nothing was sent. Correct the profile and send it again.");
    // Sending belongs to the question that has just ended. The list that stays open offers Close
    // and Check again instead.
    QVERIFY(dialog->findChild<QPushButton *>("SendAnywayButton")->isHidden());
    QVERIFY(!dialog->findChild<QPushButton *>("CloseButton")->isHidden());
    QVERIFY(!dialog->findChild<QPushButton *>("CheckAgainButton")->isHidden());

    // The next Send asks again, in a list of its own, and sends on "Send anyway".
    test::answerModal<FindingsDialog>([](FindingsDialog *asking) { asking->findChild<QPushButton *>("SendAnywayButton")->click(); });
    w.run("Profile_to");
    // Raw 800 is the 40 V the finding warns about: "Send anyway" sends the profile as it stands
    // and corrects nothing.
    QCOMPARE(w.model.activeProfile().GetDataFromCapsule(HiByte(sectionRow(1, kSecMaxVoltage)),
                                                        LoByte(sectionRow(1, kSecMaxVoltage))),
             800);
    // For a moment there were two lists, the one left open and the one asking. The one that
    // remains is the first, closed below.
    QCOMPARE(w.window->findChildren<FindingsDialog *>().size(), 1); // the asking list is gone
    dialog->close();
    QTRY_VERIFY(!w.window->findChild<FindingsDialog *>());
}

void TestCompareAndCheck::findingsAreWholeAtANarrowWidth_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("width");
    for (int width : {360, 520}) {
        QTest::addRow("English, %d px", width) << int(Language::kEnglish) << width;
        QTest::addRow("German, %d px", width) << int(Language::kGerman) << width;
    }
}

// Every finding, its severity and its section are shown in full in a narrow list: a text wraps onto
// as many lines as it needs and never ends in "...".
void TestCompareAndCheck::findingsAreWholeAtANarrowWidth()
{
    QFETCH(int, language);
    QFETCH(int, width);
    const Language lang(language);
    Capsule profile;
    // The profile is built without a window, so its table of condition types is set up here, in
    // the language the findings are written in.
    profile.condTypes().InitCondTypeTable(lang);
    profile.PutDataToCapsule(HiByte(kParNominalVoltage), LoByte(kParNominalVoltage), 960);
    profile.PutDataToCapsule(HiByte(sectionRow(1, kSecMaxVoltage)), LoByte(sectionRow(1, kSecMaxVoltage)), 800);
    const QList<ProfileFinding> findings = CheckProfile(profile, lang);
    QVERIFY(!findings.isEmpty());
    FindingsDialog dialog(findings, FindingsDialog::Purpose::Check, lang);
    dialog.resize(width, 420);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *list = dialog.findChild<QTreeWidget *>("FindingsList");
    QVERIFY(list);
    const QFontMetrics metrics = list->fontMetrics();
    // Qt's styles inset an item's text on both sides by the focus frame margin plus one pixel.
    // With a frame margin of 2 that is 2 * (2 + 1) = 6 pixels that the text cannot use.
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    // Row rectangles are empty until the view has laid out its items; measuring earlier would
    // compare against a height of 0.
    QTRY_VERIFY(list->topLevelItemCount() == findings.size() && list->visualItemRect(list->topLevelItem(0)).height() > 0);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        for (int column = 0; column < 3; ++column) {
            const int room = list->columnWidth(column) - margin;
            // Measures the wrapped text in a box as wide as the column's usable room and, at 1 <<
            // 20 pixels, practically without limit in height. The result is the space the text
            // needs, not what it was given.
            const QRect needed = metrics.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, item->text(column));
            const QString what = QStringLiteral("row %1, column %2: %3").arg(i).arg(column).arg(item->text(column));
            // Word wrap breaks only between words, so a single word wider than the column still
            // sticks out. The width is therefore checked apart from the height.
            QVERIFY2(needed.width() <= room, qPrintable(what));
            QVERIFY2(needed.height() <= list->visualItemRect(item).height(), qPrintable(what));
        }
    }
}

void TestCompareAndCheck::longFindingWrapsInsteadOfEnding()
{
    const Language lang(Language::kEnglish);
    ProfileFinding finding;
    finding.section = 3;
    // Three times 80 characters make 240, far more than two lines hold in a window 420 pixels
    // wide.
    finding.text = QString("Section 3: a finding long enough to need more than one line in a narrow window, ").repeated(3);
    FindingsDialog dialog({finding}, FindingsDialog::Purpose::Check, lang);
    dialog.resize(420, 300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *list = dialog.findChild<QTreeWidget *>("FindingsList");
    QVERIFY(list);
    // The row is as tall as the wrapped text, not one line that ends in "...".
    const int lineHeight = list->fontMetrics().height();
    // Waits for the layout to settle, since the final row height may come only after the window is
    // exposed.
    QTRY_VERIFY2(list->visualItemRect(list->topLevelItem(0)).height() >= 3 * lineHeight,
                 qPrintable(QString::number(list->visualItemRect(list->topLevelItem(0)).height())));
}

void TestCompareAndCheck::sendAsksFirstWhenTheProfileContradictsItself_data()
{
    QTest::addColumn<bool>("sendAnyway");
    QTest::addRow("Cancel") << false;
    QTest::addRow("Send anyway") << true;
}

void TestCompareAndCheck::sendAsksFirstWhenTheProfileContradictsItself()
{
    QFETCH(bool, sendAnyway);
    useSendSettings(false, false, true);
    LinkedWindow w;
    w.run("connect_zlt");
    setShown(w, kParNominalVoltage, 960);
    setShown(w, sectionRow(1, kSecMaxVoltage), 800);
    // Counted after connecting, so that the frames of the connection do not pass for frames of the
    // send.
    const qsizetype framesBefore = w.frames().size();
    bool asked = false;
    test::answerModal<FindingsDialog>([&](FindingsDialog *dialog) {
        asked = true;
        dialog->findChild<QPushButton *>(sendAnyway ? "SendAnywayButton" : "CancelButton")->click();
    });
    w.run("Profile_to");
    QVERIFY(asked);
    // One check for both rows: after Cancel not a single further frame may have gone out, and
    // after "Send anyway" there must be more than before.
    QCOMPARE(w.frames().size() > framesBefore, sendAnyway);
    if (sendAnyway)
        QCOMPARE(w.model.activeProfile().GetDataFromCapsule(HiByte(sectionRow(1, kSecMaxVoltage)),
                                                            LoByte(sectionRow(1, kSecMaxVoltage))),
                 800);
}

void TestCompareAndCheck::sendKeepsABackupAndReadsBack()
{
    useSendSettings(true, true);
    LinkedWindow w(ChargerIdentity{3, 0, 4711, 0x0C0B, 2019, 204}, {});
    w.run("connect_zlt");
    // The state the backup has to hold. It is read before the edit is sent, because afterwards the
    // charger has section 2's new current.
    const QByteArray chargerBefore = w.model.activeProfileFile();
    setShown(w, sectionRow(2, kSecMaxCurrent), 333);
    w.run("Profile_to");

    QCOMPARE(w.box.shown.size(), 1);
    // The only box is the result of reading back, so neither the backup nor the send asked or
    // reported anything.
    QCOMPARE(w.box.shown.first().text, "The charger holds the sent profile.");
    // The folder name ends in 4711, the number given in the ChargerIdentity above; the two have to
    // change together.
    const QDir folder(DefaultDataFolder() + "/backups/ZLT513-4711");
    const QStringList backups = folder.entryList({"*.pfl"}, QDir::Files);
    QCOMPARE(backups.size(), 1);
    QFile backup(folder.filePath(backups.first()));
    QVERIFY(backup.open(QIODevice::ReadOnly));
    // Equal byte for byte to the profile from before the send, which shows that the backup was
    // made first: one made later would contain raw 333.
    QCOMPARE(backup.readAll(), chargerBefore);
    QCOMPARE(w.model.activeProfile().GetDataFromCapsule(HiByte(sectionRow(2, kSecMaxCurrent)),
                                                        LoByte(sectionRow(2, kSecMaxCurrent))),
             333);
}

void TestCompareAndCheck::failedBackupLeavesTheChargerUntouched()
{
    useSendSettings(false, true);
    LinkedWindow w(ChargerIdentity{3, 0, 4711, 0x0C0B, 2019, 204}, {});
    w.run("connect_zlt");
    // A file where the backup folder would be: the folder cannot be made.
    QVERIFY(QDir().mkpath(DefaultDataFolder() + "/backups"));
    // Has to be the very path the backup folder would get, so it depends on the same 4711. Opening
    // a file does not create its parent folders, hence the mkpath() before it.
    QFile blocker(DefaultDataFolder() + "/backups/ZLT513-4711");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray chargerBefore = w.model.activeProfileFile();
    setShown(w, sectionRow(2, kSecMaxCurrent), 333);
    w.run("Profile_to");
    QCOMPARE(w.box.shown.size(), 1);
    // Only the start is compared, because the rest gives the reason, whose wording can depend on
    // the system.
    QVERIFY2(w.box.shown.first().text.startsWith("Nothing was sent: the backup of the charger's profile failed: "),
             qPrintable(w.box.shown.first().text));
    // The backup is a condition for sending: when it fails, not even part of the profile may reach
    // the charger.
    QCOMPARE(w.model.activeProfileFile(), chargerBefore);
}

// Supplies main() with the QApplication that the widgets need. The .moc file is included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestCompareAndCheck)
#include "tst_compare_and_check.moc"
