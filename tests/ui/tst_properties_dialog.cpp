#include "application_font.h"
#include "linked_window.h"
#include "open_profile.h"
#include "properties_dialog.h"
#include "string_table.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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
    bool all = true;
    for (const QString &name : kPrintButtons)
        all = all && button(dialog, name)->isEnabled();
    return all;
}

/// The text pdftotext reads from a PDF file; empty when the tool is missing.
QString pdfText(const QString &path)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!tool.waitForFinished(10000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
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
    void dialogIsSingle();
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
    // Connecting later does not enable them: the dialog keeps the state it was opened with.
    w.action("connect_zlt")->trigger();
    QVERIFY(w.action("disconnect_zlt")->isEnabled());
    QVERIFY(!printButtonsEnabled(dialog));
    button(dialog, "CancelButton")->click();
    QTRY_VERIFY(!w.window->propertiesDialog());
    QVERIFY(printButtonsEnabled(openProperties(w)));
}

void TestPropertiesDialog::dialogIsSingle()
{
    LinkedWindow w;
    PropertiesDialog *first = openProperties(w);
    first->findChild<QPlainTextEdit *>("CommentsTextBox")->setPlainText(QStringLiteral("typed, not stored"));
    QCOMPARE(openProperties(w), first);
    QCOMPARE(first->findChild<QPlainTextEdit *>("CommentsTextBox")->toPlainText(), QStringLiteral("typed, not stored"));
    QCOMPARE(w.window->findChildren<PropertiesDialog *>().size(), 1);
}

void TestPropertiesDialog::pdfHoldsTheSheetAndTakesOverTheComment()
{
    LinkedWindow w(ChargerIdentity{3, 0, 4711, 0x0C0B, 2019, 204}, {});
    w.action("connect_zlt")->trigger();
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
    button(dialog, "CancelButton")->click();
    QCOMPARE(w.profile.comment, QStringLiteral("Shipped with unit 4711"));

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    const QString text = pdfText(path);
    for (const char *expected : {"OMVIK ZLT5 Individual Specifications", "ZLT 513", "4711", "bench.pfl", "Shipped with unit 4711"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
}

void TestPropertiesDialog::pdfThatCannotBeWrittenIsSaidAndLeavesTheFile()
{
    LinkedWindow w;
    w.action("connect_zlt")->trigger();
    PropertiesDialog *dialog = openProperties(w);
    // A folder where the file should be: nothing can be written there, and nothing is replaced.
    const QString path = w.folder.filePath("taken.pdf");
    QVERIFY(QDir(w.folder.path()).mkdir("taken.pdf"));
    w.dialog.results = {test::ScriptedFileDialog::chosen(path)};
    button(dialog, "PdfButton")->click();
    QCOMPARE(w.box.shown.size(), 1);
    QVERIFY2(w.box.shown.first().text.startsWith("'" + path + "' was not written"), qPrintable(w.box.shown.first().text));
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(printButtonsEnabled(dialog));
    QVERIFY(button(dialog, "OKButton")->isEnabled());

    // A cancelled file dialog asks for nothing to be written: no message.
    button(dialog, "PdfButton")->click();
    QCOMPARE(w.box.shown.size(), 1);
}

void TestPropertiesDialog::noPrinterIsSaidAndTheDialogStaysUsable()
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        QSKIP("this machine has a printer set up");
    LinkedWindow w;
    w.action("connect_zlt")->trigger();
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
    faults.ignoreIds = {kParSerialLsb};
    LinkedWindow w(ChargerIdentity{3, 0, 4711, 0x0C0B, 2019, 204}, faults);
    w.action("connect_zlt")->trigger();
    PropertiesDialog *dialog = openProperties(w);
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
