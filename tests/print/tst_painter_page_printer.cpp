/*
 * Drives PainterPagePrinter over a QPdfWriter, and WriteSheetPdf over a plain path, then judges
 * them by the print position, the result of the job or the file left on disk. A job runs from
 * setting a position through printing lines to endDocument, after which the PDF can be read back.
 * The last test writes a sheet under a file size limit and looks at what remains in the folder.
 * The tests share no state; those that expect a file use their own temporary folder.
 */
#include "painter_page_printer.h"
#include "capsule.h"
#include "file_size_limit.h"
#include "sheet_pdf.h"

#include <QFile>

#include <QPdfWriter>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace kw;

class TestPainterPagePrinter : public QObject
{
    Q_OBJECT

private slots:
    void linesMoveDownByTheFontsHeight_data();
    void linesMoveDownByTheFontsHeight();
    void newPageStartsAtTheTopLeft();
    void deviceThatCannotBePaintedFailsTheJob();
    void sheetCutShortLeavesTheEarlierFile_data();
    void sheetCutShortLeavesTheEarlierFile();
};

void TestPainterPagePrinter::linesMoveDownByTheFontsHeight_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");
    QTest::addRow("11") << 11 << false;
    QTest::addRow("20 bold") << 20 << true;
}

void TestPainterPagePrinter::linesMoveDownByTheFontsHeight()
{
    QFETCH(int, size);
    QFETCH(bool, bold);
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath("lines.pdf"));
    PainterPagePrinter printer(pdf);
    // An A4 page less the writer's margins: about 11 inches of room.
    QVERIFY(printer.pageHeight() > 14000 && printer.pageHeight() < 17000);
    printer.setFontSize(size);
    printer.setFontBold(bold);
    // Starting away from the left edge makes the later check for 0 prove that printLine returns
    // the position there.
    printer.setCurrentX(800);
    printer.setCurrentY(1000);
    printer.printLine(QStringLiteral("OMVIK"));
    // A line of a font of n points is a little more than n points (20 twips each) high.
    const double step = printer.currentY() - 1000;
    QCOMPARE(step, printer.lineHeight());
    // For size 11 the step must lie between 220 and 330 twips, for size 20 between 400 and 600.
    QVERIFY2(step > size * 20 && step < size * 20 * 1.5, qPrintable(QString::number(step)));
    QCOMPARE(printer.currentX(), 0.0);
    QVERIFY(printer.endDocument());
}

void TestPainterPagePrinter::newPageStartsAtTheTopLeft()
{
    QTemporaryDir dir;
    QPdfWriter pdf(dir.filePath("pages.pdf"));
    PainterPagePrinter printer(pdf);
    printer.setCurrentX(800);
    printer.setCurrentY(12000);
    printer.printLine(QStringLiteral("page one"));
    printer.newPage();
    QCOMPARE(printer.currentX(), 0.0);
    QCOMPARE(printer.currentY(), 0.0);
    printer.printLine(QStringLiteral("page two"));
    QVERIFY(printer.endDocument());
    QFile file(dir.filePath("pages.pdf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The newline in the pattern keeps the page tree's "/Type /Pages" out of the count.
    QCOMPARE(file.readAll().count("/Type /Page\n"), qsizetype(2)); // two pages, no more
}

void TestPainterPagePrinter::deviceThatCannotBePaintedFailsTheJob()
{
    QPdfWriter pdf(QStringLiteral("/nonexistent-folder/sheet.pdf"));
    PainterPagePrinter printer(pdf);
    printer.printLine(QStringLiteral("lost"));
    printer.newPage();
    // Printing and newPage report nothing here, so endDocument has to carry the failure of the
    // whole job.
    QVERIFY(!printer.endDocument());
}

void TestPainterPagePrinter::sheetCutShortLeavesTheEarlierFile_data()
{
    QTest::addColumn<qint64>("missing"); // bytes of the whole PDF that the size limit leaves out
    QTest::addRow("the last few bytes") << qint64(10);
    // The size is known only once a whole PDF exists, so -1 stands for half of it, worked out in
    // the test.
    QTest::addRow("half of it") << qint64(-1);
}

void TestPainterPagePrinter::sheetCutShortLeavesTheEarlierFile()
{
    QFETCH(qint64, missing);
    QTemporaryDir dir;
    const QString path = dir.filePath("ZLT513-4711.pdf");
    kw::Capsule capsule;
    const kw::SheetContent sheet{capsule, QStringLiteral("notes"), QStringLiteral("Battery.pfl"), QLocale::c()};
    // An empty result means success. This first run only measures how long the whole PDF is.
    QCOMPARE(kw::WriteSheetPdf(sheet, path), QString());
    QFile whole(path);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const qint64 size = whole.size();
    whole.close();

    const QByteArray earlier = "%PDF-1.4 an earlier sheet";
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate) && old.write(earlier) == earlier.size());
    old.close();
    {
        // The limit lives in its own block so that it is gone before the folder is examined.
        const kw::test::FileSizeLimit limit(rlim_t(missing < 0 ? size / 2 : size - missing));
        QVERIFY(limit.active());
        QVERIFY(!kw::WriteSheetPdf(sheet, path).isEmpty());
    }
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), earlier);
    // A leftover partial or temporary file would show up as a second name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"ZLT513-4711.pdf"});
}

QTEST_MAIN(TestPainterPagePrinter)
#include "tst_painter_page_printer.moc"
