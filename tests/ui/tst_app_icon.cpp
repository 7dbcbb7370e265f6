#include "app_icon.h"

#include <QImage>
#include <QTest>

using namespace kw;

/// The icon is drawn from the SVG built into the program: a missing resource or a renderer that
/// cannot read it gives empty pixmaps that nothing else would notice.
class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void drawnFromTheBuiltInSvg_data();
    void drawnFromTheBuiltInSvg();
};

void TestAppIcon::drawnFromTheBuiltInSvg_data()
{
    QTest::addColumn<int>("size");
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%d px", size) << size;
}

void TestAppIcon::drawnFromTheBuiltInSvg()
{
    QFETCH(int, size);
    const QIcon icon = ApplicationIcon();
    QVERIFY2(icon.availableSizes().contains(QSize(size, size)), "the icon lacks a pixmap drawn at this size");
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(size, size));

    // Points on the icon's 32 x 32 grid.
    auto at = [&](double x, double y) { return image.pixelColor(int(x * size / 32), int(y * size / 32)); };
    auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8
               && qAbs(a.alpha() - b.alpha()) <= 8;
    };
    QCOMPARE(at(1, 1).alpha(), 0);                          // outside the battery
    QVERIFY2(near(at(6.5, 12.5), QColor(0xe8, 0xef, 0xf7)), qPrintable(at(6.5, 12.5).name(QColor::HexArgb))); // body
    QVERIFY2(near(at(15, 17), QColor(0xf2, 0xa9, 0x00)), qPrintable(at(15, 17).name(QColor::HexArgb)));       // bolt
    QVERIFY2(near(at(27.5, 17), QColor(0x1f, 0x3a, 0x5f)), qPrintable(at(27.5, 17).name(QColor::HexArgb)));       // terminal
}

QTEST_MAIN(TestAppIcon)
#include "tst_app_icon.moc"
