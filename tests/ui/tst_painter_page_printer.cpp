/*
 * Prints to PDF files in a temporary folder and follows the printer's current position, measured
 * in twips from the top left of the page. printLine() moves down by one line and back to the left
 * edge, newPage() goes back to the top left, and endDocument() comes last: it finishes the file
 * and tells whether the job worked.
 */
#include "painter_page_printer.h"

#include <QPdfWriter>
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
    printer.setCurrentX(800);
    printer.setCurrentY(1000);
    printer.printLine(QStringLiteral("OMVIK"));
    // A line of a font of n points is a little more than n points (20 twips each) high.
    const double step = printer.currentY() - 1000;
    QCOMPARE(step, printer.lineHeight());
    // Size 11 allows a step between 220 and 330 twips, size 20 one between 400 and 600.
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
    // The line break in the pattern keeps the page tree's own /Type /Pages entry out of the count.
    QCOMPARE(file.readAll().count("/Type /Page\n"), qsizetype(2)); // two pages, no more
}

void TestPainterPagePrinter::deviceThatCannotBePaintedFailsTheJob()
{
    // The folder does not exist, so painting cannot start; the printer must still accept lines and
    // pages, and the failure is asked for once, at endDocument().
    QPdfWriter pdf(QStringLiteral("/nonexistent-folder/sheet.pdf"));
    PainterPagePrinter printer(pdf);
    printer.printLine(QStringLiteral("lost"));
    printer.newPage();
    QVERIFY(!printer.endDocument());
}

QTEST_MAIN(TestPainterPagePrinter)
#include "tst_painter_page_printer.moc"
