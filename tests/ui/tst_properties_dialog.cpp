/*
 * Drives the properties dialog from a main window linked to a simulated charger and, for the
 * layout checks, on its own. The tests open the dialog through its menu action, work its named
 * child widgets, and then compare the shared profile, the messages shown and the file dialogs
 * requested. File dialogs and message boxes are scripted: answers are queued beforehand and taken
 * in turn, and an empty queue of files means a cancelled dialog. A closed dialog is deleted later
 * by the event loop, so tests that need it gone wait until propertiesDialog() is null.
 */
#include "application_font.h"
#include "data_sheet.h"
#include "linked_window.h"
#include "open_profile.h"
#include "profile_file.h"
#include "properties_dialog.h"
#include "recording_printer.h"
#include "string_table.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace kw;
using kw::test::ChargerIdentity;
using kw::test::LinkedWindow;

namespace {

const QStringList kPrintButtons{"PrintButton", "PreviewButton", "PdfButton"};

// Returns null if the action opened nothing. With a dialog already open the action brings back the
// same one, so a test that wants a new dialog must first wait for the old one to go.
PropertiesDialog *openProperties(LinkedWindow &w)
{
    w.action("show_comment")->trigger();
    return w.window->propertiesDialog();
}

QPushButton *button(PropertiesDialog *dialog, const QString &name)
{
    return dialog->findChild<QPushButton *>(name);
}

bool printButtonsEnabled(PropertiesDialog *dialog)
{
    // False means that at least one of the three is disabled, not that all are; the tooltips
    // compared beside it cover each button.
    bool all = true;
    for (const QString &name : kPrintButtons)
        all = all && button(dialog, name)->isEnabled();
    return all;
}

/// The print buttons' tooltips, one per button.
QStringList printButtonTips(PropertiesDialog *dialog)
{
    QStringList tips;
    for (const QString &name : kPrintButtons)
        tips << button(dialog, name)->toolTip();
    return tips;
}

QString shownFileName(PropertiesDialog *dialog)
{
    // A missing box gives a text that no test expects, so the comparison fails with a readable
    // reason instead of a crash.
    auto *box = dialog->findChild<QLineEdit *>("FileNameBox");
    return box ? box->text() : QStringLiteral("no file name box");
}

/// The file name the data sheet prints for the window's profile.
QString sheetFileName(const LinkedWindow &w)
{
    RecordingPrinter printer;
    PrintDataSheet(printer, w.capsule, w.profile.comment, w.profile.fileName, QLocale::c());
    const QList<PrintedItem> &items = printer.items();
    // Label and value are recorded one after the other at the same height, so a row is found by
    // its label and read from the next item. The loop stops one item early because it looks at i +
    // 1, and with no items it does not run.
    for (qsizetype i = 0; i + 1 < items.size(); ++i) {
        if (items[i].text == QLatin1String("File Name:") && items[i + 1].y == items[i].y)
            return items[i + 1].text;
    }
    return QStringLiteral("no file name row");
}

/// The text pdftotext reads from a PDF file; empty when the tool is missing.
QString pdfText(const QString &path)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // This is false when the tool did not start as well as when it takes longer than ten seconds.
    if (!tool.waitForFinished(10000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

/// The lines marked in the comment box, 1-based, with "!" for a mark that stops a save.
QStringList markedLines(const QPlainTextEdit *box)
{
    QStringList lines;
    for (const QTextEdit::ExtraSelection &mark : box->extraSelections()) {
        // Pale red stands for a line that stops a save; a mark of another colour is only a note.
        // Block numbers start at 0, so a stopping mark in the second line becomes "2!".
        const bool stops = mark.format.background().color() == QColor(255, 214, 214);
        lines << QString::number(mark.cursor.blockNumber() + 1) + (stops ? QStringLiteral("!") : QString());
    }
    return lines;
}

} // namespace

class TestPropertiesDialog : public QObject
{
    Q_OBJECT

private slots:
    void buttonTextsAreWhole_data();
    void buttonTextsAreWhole();
    void okStoresOnlyAChangedComment_data();
    void okStoresOnlyAChangedComment();
    void cancelAndEscapeStoreNothing_data();
    void cancelAndEscapeStoreNothing();
    void printButtonsFollowTheConnectionAtLoad();
    void sheetAndDialogNameTheFileOfEverySave_data();
    void sheetAndDialogNameTheFileOfEverySave();
    void labelsNameTheirBoxes_data();
    void labelsNameTheirBoxes();
    void dialogIsSingle();
    void commentLinesThatWouldNotComeBackAreMarked_data();
    void commentLinesThatWouldNotComeBackAreMarked();
    void pdfHoldsTheSheetAndTakesOverTheComment();
    void pdfThatCannotBeWrittenIsSaidAndLeavesTheFile();
    void noPrinterIsSaidAndTheDialogStaysUsable();
    void noSheetWithoutTheWholeIdentity();
};

void TestPropertiesDialog::okStoresOnlyAChangedComment_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed"); ///< appended; empty leaves the text as shown
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("modified");
    // The text box has its own line breaks, so writing its text back without need could alter the
    // \r\n and count as a change. An untouched comment must come back character for character,
    // with the profile unmodified.
    QTest::addRow("unchanged, several lines") << "line one\r\nline two\r\n" << "" << "line one\r\nline two\r\n" << false;
    QTest::addRow("changed") << "line one\r\n" << "more" << "line one\r\nmore" << true;
    QTest::addRow("first comment") << "" << "Notes" << "Notes" << true;
}

void TestPropertiesDialog::okStoresOnlyAChangedComment()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    QFETCH(bool, modified);
    LinkedWindow w;
    w.profile.comment = before;
    w.profile.modified = false;
    PropertiesDialog *dialog = openProperties(w);
    auto *text = dialog->findChild<QPlainTextEdit *>("CommentsTextBox");
    if (!typed.isEmpty()) {
        // At the end of "line one\r\n" the cursor stands on the empty second line, so "more" gives
        // "line one\r\nmore".
        text->moveCursor(QTextCursor::End);
        text->insertPlainText(typed);
    }
    button(dialog, "OKButton")->click();
    QTRY_VERIFY(!w.window->propertiesDialog());
    QCOMPARE(w.profile.comment, after);
    QCOMPARE(w.profile.modified, modified);
}

void TestPropertiesDialog::cancelAndEscapeStoreNothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addRow("Cancel") << false;
    QTest::addRow("Escape") << true;
}

void TestPropertiesDialog::cancelAndEscapeStoreNothing()
{
    QFETCH(bool, escape);
    LinkedWindow w;
    w.profile.comment = QStringLiteral("kept\r\n");
    PropertiesDialog *dialog = openProperties(w);
    // The text is changed first, so that a dialog that stored it on the way out would be noticed.
    dialog->findChild<QPlainTextEdit *>("CommentsTextBox")->setPlainText(QStringLiteral("changed"));
    if (escape)
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        button(dialog, "CancelButton")->click();
    QTRY_VERIFY(!w.window->propertiesDialog());
    QCOMPARE(w.profile.comment, QStringLiteral("kept\r\n"));
    QVERIFY(!w.profile.modified);
}

void TestPropertiesDialog::printButtonsFollowTheConnectionAtLoad()
{
    LinkedWindow w;
    PropertiesDialog *dialog = openProperties(w);
    QVERIFY(!printButtonsEnabled(dialog));
    QVERIFY(button(dialog, "OKButton")->isEnabled() && button(dialog, "CancelButton")->isEnabled());
    // A disabled print button says why.
    const QString why = "Connect a charger first: the data sheet prints the charger's identity.";
    QCOMPARE(printButtonTips(dialog), QStringList(kPrintButtons.size(), why));
    // Connecting later does not enable them: the dialog keeps the state it was opened with.
    w.run("connect_zlt");
    // Makes sure the connection was really made; otherwise the disabled buttons below would prove
    // nothing.
    QVERIFY(w.action("disconnect_zlt")->isEnabled());
    QVERIFY(!printButtonsEnabled(dialog));
    QCOMPARE(printButtonTips(dialog), QStringList(kPrintButtons.size(), why));
    button(dialog, "CancelButton")->click();
    // Without this wait openProperties() could return the old dialog, whose buttons stay disabled.
    QTRY_VERIFY(!w.window->propertiesDialog());
    dialog = openProperties(w);
    QVERIFY(printButtonsEnabled(dialog));
    QCOMPARE(printButtonTips(dialog), QStringList(kPrintButtons.size(), QString()));
}

void TestPropertiesDialog::sheetAndDialogNameTheFileOfEverySave_data()
{
    QTest::addColumn<QString>("command");    ///< the menu item
    QTest::addColumn<QList<int>>("answers"); ///< to the save question and the row failures, in turn
    QTest::addColumn<QStringList>("chosen"); ///< the file dialogs' answers in turn; the rest are cancelled
    QTest::addColumn<bool>("silentCharger"); ///< a charger that stops answering after its identity
    QTest::addColumn<QString>("named");

    // The open profile is a.pfl with unsaved edits; c.pfl is another profile file.
    QTest::addRow("Save under a new name") << "save_profile" << QList<int>{} << QStringList{"b.pfl"} << false << "b.pfl";
    // Yes saves the edits to b.pfl, then the file dialog for Load finds no further answer and is
    // cancelled. The profile stays open under its new name.
    QTest::addRow("saved at the question, Load cancelled")
        << "load_profile" << QList<int>{kAnswerYes} << QStringList{"b.pfl"} << false << "b.pfl";
    // Two files are chosen in one command: b.pfl to save the old profile and then c.pfl to load,
    // so the loaded name wins.
    QTest::addRow("saved at the question, Load of c.pfl")
        << "load_profile" << QList<int>{kAnswerYes} << QStringList{"b.pfl", "c.pfl"} << false << "c.pfl";
    QTest::addRow("saved at the question, New") << "new_profile" << QList<int>{kAnswerYes} << QStringList{"b.pfl"} << false
                                                << "N/A";
    // Yes saves to b.pfl, then the charger is silent and Abort answers the failure. Nothing
    // replaced the profile, so b.pfl stays its name.
    QTest::addRow("saved at the question, nothing received")
        << "Profile_from" << QList<int>{kAnswerYes, kAnswerAbort} << QStringList{"b.pfl"} << true << "b.pfl";
    // A received profile belongs to no file, so the name becomes N/A as it does for a new one.
    QTest::addRow("saved at the question, received")
        << "Profile_from" << QList<int>{kAnswerYes} << QStringList{"b.pfl"} << false << "N/A";
    QTest::addRow("not saved at the question, Load cancelled")
        << "load_profile" << QList<int>{kAnswerNo} << QStringList{} << false << "a.pfl";
}

// The data sheet and an open properties dialog name the file the profile was last saved to, whichever
// command saved it, until a command replaces the profile.
void TestPropertiesDialog::sheetAndDialogNameTheFileOfEverySave()
{
    QFETCH(QString, command);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, chosen);
    QFETCH(bool, silentCharger);
    QFETCH(QString, named);
    test::ChargerFaults faults;
    if (silentCharger)
        faults.hangUpAfterFrames = 7; // the login get and the six identity gets
    LinkedWindow w(faults);
    w.run("connect_zlt");
    for (const char *name : {"a.pfl", "c.pfl"}) {
        QFile file(w.folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(FormatProfileFile(w.capsule, QString()));
    }
    QVERIFY(w.window->profileCommands().OpenProfileFile(w.folder.filePath("a.pfl")));
    PropertiesDialog *dialog = openProperties(w);
    QCOMPARE(shownFileName(dialog), "a.pfl");
    // Unsaved edits are what makes the program ask the save question before it replaces the
    // profile.
    w.profile.modified = true;

    // Answers still in the queue would be taken before those of this row, so it is emptied first.
    w.box.answers.clear();
    for (int answer : std::as_const(answers))
        w.box.answers << MessageAnswer(answer);
    for (const QString &name : std::as_const(chosen))
        w.dialog.results << test::ScriptedFileDialog::chosen(w.folder.filePath(name));
    w.run(command.toLatin1().constData());

    // The dialog stays open during the command and is not replaced, so the new name must reach the
    // box it already has.
    QCOMPARE(w.window->propertiesDialog(), dialog);
    QCOMPARE(shownFileName(dialog), named);
    QCOMPARE(sheetFileName(w), named);
}

void TestPropertiesDialog::labelsNameTheirBoxes_data()
{
    test::addLanguageAndFontSizeRows();
}

// The file name and the comment have captions that name their boxes (for the keyboard and for screen
// readers), and nothing in the dialog is cut or covers another control.
void TestPropertiesDialog::labelsNameTheirBoxes()
{
    QFETCH(int, language);
    QFETCH(qreal, pointSize);
    // Sets the application font for as long as the object lives, so it comes before the dialog,
    // which takes its sizes from it.
    const test::ApplicationFontSize fontSize(pointSize);
    const Language lang(language);
    OpenProfile profile;
    profile.fileName = QStringLiteral("a-rather-long-name-for-a-profile-of-a-traction-battery-48V-600Ah.pfl");
    PropertiesDialog dialog(profile, lang, false);
    // The dialog lives on the stack: deleting itself on close would free memory that it does not
    // own.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);

    auto *fileLabel = dialog.findChild<QLabel *>("FileNameLabel");
    auto *commentLabel = dialog.findChild<QLabel *>("CommentLabel");
    QVERIFY(fileLabel && commentLabel);
    QCOMPARE(fileLabel->text(), lang.GetResText(4770));
    QCOMPARE(commentLabel->text(), lang.GetResText(4771));
    QCOMPARE(fileLabel->buddy(), dialog.findChild<QLineEdit *>("FileNameBox"));
    QCOMPARE(commentLabel->buddy(), dialog.findChild<QPlainTextEdit *>("CommentsTextBox"));
    QCOMPARE(shownFileName(&dialog), profile.fileName);
    QVERIFY(dialog.findChild<QLineEdit *>("FileNameBox")->isReadOnly());

    // Only direct children count: the comment box has inner widgets of its own, such as its
    // viewport and scroll bars, whose positions are relative to that box and cannot be compared
    // with the others.
    const QList<QWidget *> controls = dialog.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(controls.size(), 10); // two captions, two boxes, the line of comment findings, five buttons
    for (const QWidget *control : controls) {
        const QString name = control->objectName();
        QVERIFY2(control->width() >= control->minimumSizeHint().width(), qPrintable(name));
        // The buttons keep their designed height; the rows above the comment take what their font needs.
        if (!qobject_cast<const QPushButton *>(control))
            QVERIFY2(control->height() >= control->sizeHint().height(), qPrintable(name));
        QVERIFY2(dialog.rect().contains(control->geometry()), qPrintable(name));
        for (const QWidget *other : controls)
            QVERIFY2(other == control || !other->geometry().intersects(control->geometry()),
                     qPrintable(name + " covers " + other->objectName()));
    }
    // Each caption stands above its box.
    QVERIFY(commentLabel->geometry().bottom() < dialog.findChild<QPlainTextEdit *>("CommentsTextBox")->y());
    QVERIFY(fileLabel->geometry().bottom() < commentLabel->y());
}

void TestPropertiesDialog::commentLinesThatWouldNotComeBackAreMarked_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("findings"); ///< the line under the box
    QTest::addColumn<bool>("saved");

    QTest::addRow("plain text") << int(Language::kEnglish) << "Checked 2026\nby: M." << QStringList() << QString() << true;
    // A note marks the line but does not stop the save, so the mark has no "!" and saved is true.
    QTest::addRow("empty line: a note, saved") << int(Language::kEnglish) << "a\n\nb" << QStringList{"2"}
                                               << "Line 2 (“”) is empty: empty lines are not kept in the file." << true;
    QTest::addRow("empty lines in a row: one note") << int(Language::kEnglish) << "a\n\n\nb" << QStringList{"2", "3"}
                                                    << "Lines 2 to 3 are empty: empty lines are not kept in the file." << true;
    QTest::addRow("a header") << int(Language::kEnglish) << "a\n[Abschnitt 2]" << QStringList{"2!"}
                              << "Line 2 (“[Abschnitt 2]”) starts with “[” and would be read as a header when the file "
                                 "is loaded: it would be lost."
                              << false;
    QTest::addRow("the end, then a value, German")
        << int(Language::kGerman) << "[Ende Kommentar]\nMax_Lade_Strom=24\nx" << QStringList{"1!", "2!", "3!"}
        << "Zeile 1 („[Ende Kommentar]“) würde beim Laden den Kommentar beenden: Sie und die Zeilen danach kämen nicht "
           "als Kommentar zurück.\n… und weitere Zeilen: 2"
        << false;
    QTest::addRow("a character the file lacks") << int(Language::kEnglish) << "ok ✓" << QStringList{"1!"}
                                                << "Line 1 (“ok ✓”) holds characters that a profile file cannot hold: ✓ "
                                                   "(U+2713). They would be saved as “?”."
                                                << false;
}

// A line that reading would take for something else is marked as it is typed, named under the box, and
// a save of it stops before a file is chosen, leaving the file as it was.
void TestPropertiesDialog::commentLinesThatWouldNotComeBackAreMarked()
{
    QFETCH(int, language);
    QFETCH(QString, typed);
    QFETCH(QStringList, marked);
    QFETCH(QString, findings);
    QFETCH(bool, saved);
    LinkedWindow w;
    // The language is set before the dialog opens, so that its texts appear in the language of the
    // row.
    w.lang.setOffset(language);
    PropertiesDialog *dialog = openProperties(w);
    auto *box = dialog->findChild<QPlainTextEdit *>("CommentsTextBox");
    auto *line = dialog->findChild<QLabel *>("CommentFindingsLabel");
    QVERIFY(box && line);
    // The typed x is selected and replaced below, so the marks and the findings must follow the
    // text as it is now and not as it was first typed.
    QTest::keyClicks(box, QStringLiteral("x"));
    box->selectAll();
    box->insertPlainText(typed);
    QCOMPARE(markedLines(box), marked);
    QCOMPARE(line->text(), findings);
    // What the line under the box leaves out is in its tool tip.
    QCOMPARE(line->toolTip().count(u'\n') > 0, findings.contains(QStringLiteral("… und weitere Zeilen")));
    // The line under the box has room for what it says.
    QVERIFY(line->heightForWidth(line->width()) <= line->height());

    // OK takes the comment into the profile even when a line is marked to stop a save; only the
    // save itself refuses.
    button(dialog, "OKButton")->click();
    QTRY_VERIFY(!w.window->propertiesDialog());
    const QString path = w.folder.filePath(QStringLiteral("kommentar.pfl"));
    QFile old(path);
    // The file exists beforehand with known contents, so that a refused save can be told from one
    // that wrote or emptied it.
    QVERIFY(old.open(QIODevice::WriteOnly));
    QCOMPARE(old.write("alt"), 3);
    old.close();
    w.dialog.results << test::ScriptedFileDialog::chosen(path);
    w.box.shown.clear();
    w.action("save_profile")->trigger();
    // One file name was queued. It is gone only if the save asked for a file, so an empty queue
    // must go with a save that went through.
    QCOMPARE(w.dialog.results.isEmpty(), saved); // asked for a file only when it can be saved
    QCOMPARE(w.box.shown.isEmpty(), saved);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll() != "alt", saved);
    QCOMPARE(w.profile.modified, !saved);
    // Only the first line of the findings must appear in the message; the second line of the
    // German row, the count of further lines, is left out.
    if (!saved)
        QVERIFY2(w.box.shown.first().text.contains(findings.section(u'\n', 0, 0)), qPrintable(w.box.shown.first().text));
}

void TestPropertiesDialog::dialogIsSingle()
{
    LinkedWindow w;
    PropertiesDialog *first = openProperties(w);
    first->findChild<QPlainTextEdit *>("CommentsTextBox")->setPlainText(QStringLiteral("typed, not stored"));
    // Triggering the action again must give the same dialog and keep text that has not been stored
    // yet.
    QCOMPARE(openProperties(w), first);
    QCOMPARE(first->findChild<QPlainTextEdit *>("CommentsTextBox")->toPlainText(), QStringLiteral("typed, not stored"));
    QCOMPARE(w.window->findChildren<PropertiesDialog *>().size(), 1);
}

void TestPropertiesDialog::pdfHoldsTheSheetAndTakesOverTheComment()
{
    LinkedWindow w(ChargerIdentity{3, 0, 4711, 0x0C0B, 2019, 204}, {});
    w.run("connect_zlt");
    w.profile.fileName = QStringLiteral("bench.pfl");
    w.profile.modified = false;
    PropertiesDialog *dialog = openProperties(w);
    dialog->findChild<QPlainTextEdit *>("CommentsTextBox")->setPlainText(QStringLiteral("Shipped with unit 4711"));
    const QString path = w.folder.filePath("sheet.pdf");
    w.dialog.results = {test::ScriptedFileDialog::chosen(path)};
    button(dialog, "PdfButton")->click();

    QCOMPARE(w.dialog.requests.size(), 1);
    QCOMPARE(w.dialog.requests.first().fileName, QStringLiteral("ZLT513-4711.pdf"));
    QVERIFY(w.box.shown.isEmpty());
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
    // Printing takes over the comment first, whatever the user does with the dialog afterwards.
    QCOMPARE(w.profile.comment, QStringLiteral("Shipped with unit 4711"));
    QVERIFY(w.profile.modified);
    QVERIFY(printButtonsEnabled(dialog));
    // Cancel drops only what is not stored yet; printing has already stored this comment, so it
    // stays.
    button(dialog, "CancelButton")->click();
    QCOMPARE(w.profile.comment, QStringLiteral("Shipped with unit 4711"));

    // The skip comes after the checks that need no outside tool, so those run on machines without
    // it too.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    const QString text = pdfText(path);
    for (const char *expected : {"OMVIK ZLT5 Individual Specifications", "ZLT 513", "4711", "bench.pfl", "Shipped with unit 4711"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
}

void TestPropertiesDialog::pdfThatCannotBeWrittenIsSaidAndLeavesTheFile()
{
    LinkedWindow w;
    w.run("connect_zlt");
    PropertiesDialog *dialog = openProperties(w);
    // A folder where the file should be: nothing can be written there, and nothing is replaced.
    const QString path = w.folder.filePath("taken.pdf");
    QVERIFY(QDir(w.folder.path()).mkdir("taken.pdf"));
    w.dialog.results = {test::ScriptedFileDialog::chosen(path)};
    button(dialog, "PdfButton")->click();
    QCOMPARE(w.box.shown.size(), 1);
    QVERIFY2(w.box.shown.first().text.startsWith("'" + path + "' was not written"), qPrintable(w.box.shown.first().text));
    // The folder must still be there: a writer that replaced its target would have removed it.
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(printButtonsEnabled(dialog));
    QVERIFY(button(dialog, "OKButton")->isEnabled());

    // A cancelled file dialog asks for nothing to be written: no message.
    button(dialog, "PdfButton")->click();
    // The only queued file was used by the first click, so this one gets a cancelled dialog, and
    // the count stays at the one message from before.
    QCOMPARE(w.box.shown.size(), 1);
}

void TestPropertiesDialog::noPrinterIsSaidAndTheDialogStaysUsable()
{
    // With a printer set up, the Print button would have somewhere to print and no reason to give
    // this message, so the test makes sense only without one.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        QSKIP("this machine has a printer set up");
    LinkedWindow w;
    w.run("connect_zlt");
    PropertiesDialog *dialog = openProperties(w);
    button(dialog, "PrintButton")->click();
    QCOMPARE(w.box.shown.size(), 1);
    QCOMPARE(w.box.shown.first().text, w.lang.GetResText(4330));
    QVERIFY(printButtonsEnabled(dialog));
    QVERIFY(button(dialog, "OKButton")->isEnabled() && button(dialog, "CancelButton")->isEnabled());
}

void TestPropertiesDialog::noSheetWithoutTheWholeIdentity()
{
    // The serial number never came: the capsule's placeholder must not be printed as the charger's.
    test::ChargerFaults faults;
    // The charger leaves out its serial number but still connects, so the print buttons are
    // enabled and the refusal has to come when one is pressed.
    faults.ignoreIds = {kParSerialLsb};
    LinkedWindow w(ChargerIdentity{3, 0, 4711, 0x0C0B, 2019, 204}, faults);
    w.run("connect_zlt");
    PropertiesDialog *dialog = openProperties(w);
    // A file is queued so that a dialog opened by mistake would get an answer and write the sheet;
    // an empty request list shows that the identity is checked first.
    w.dialog.results = {test::ScriptedFileDialog::chosen(w.folder.filePath("sheet.pdf"))};
    button(dialog, "PdfButton")->click();
    QCOMPARE(w.box.shown.size(), 1);
    QCOMPARE(w.box.shown.first().text, w.lang.GetResText(4334));
    QVERIFY(w.dialog.requests.isEmpty());
    QVERIFY(!QFile::exists(w.folder.filePath("sheet.pdf")));
    QVERIFY(printButtonsEnabled(dialog));
}

void TestPropertiesDialog::buttonTextsAreWhole_data()
{
    test::addLanguageAndFontSizeRows();
}

void TestPropertiesDialog::buttonTextsAreWhole()
{
    QFETCH(int, language);
    QFETCH(qreal, pointSize);
    const test::ApplicationFontSize fontSize(pointSize);
    const Language lang(language);
    OpenProfile profile;
    PropertiesDialog dialog(profile, lang, true);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);

    const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    // Three print buttons, OK and Cancel; a new button must be added to this count and to the one
    // in labelsNameTheirBoxes().
    QCOMPARE(buttons.size(), 5);
    for (const QPushButton *button : buttons) {
        const QString name = button->objectName();
        // At least as wide as the style asks for its text.
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(name));
        QVERIFY2(dialog.rect().contains(button->geometry()), qPrintable(name));
        for (const QPushButton *other : buttons)
            QVERIFY2(other == button || !other->geometry().intersects(button->geometry()), qPrintable(name));
    }
}

QTEST_MAIN(TestPropertiesDialog)
#include "tst_properties_dialog.moc"
