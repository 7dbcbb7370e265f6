#include "capsule.h"
#include "identity_texts.h"

#include <QTest>

using namespace kw;

class TestIdentityTexts : public QObject
{
    Q_OBJECT

private slots:
    void decoding_data();
    void decoding();
};

void TestIdentityTexts::decoding_data()
{
    QTest::addColumn<QList<int>>("rows"); // ids 1..6
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("firmware");
    QTest::addRow("placeholders") << QList<int>{9, 0, 23456, 5889, 2002, 999} << "ZLT 519" << "23456" << "23.01.2002" << "9.99";
    QTest::addRow("lowest") << QList<int>{0, 0, 7, 0, 0, 0} << "ZLT 510" << "7" << "00.00.0" << "0.00";
    QTest::addRow("type from the low byte only") << QList<int>{0x1A05, 1, 1, 0x0305, 2004, 120} << "ZLT 515" << "1" << "03.05.2004" << "1.20";
    QTest::addRow("limits") << QList<int>{26, 9, 65535, 0xFFFF, 3000, 65535} << "ZLT 536" << "65535" << "31.12.2099" << "655.35";
}

void TestIdentityTexts::decoding()
{
    QFETCH(QList<int>, rows);
    QFETCH(QString, type);
    QFETCH(QString, serial);
    QFETCH(QString, date);
    QFETCH(QString, firmware);
    Capsule capsule;
    for (int id = 1; id <= 6; ++id)
        capsule.PutDataToCapsule(0, std::uint8_t(id), rows[id - 1]);
    QCOMPARE(GetDeviceTypeText(capsule), type);
    QCOMPARE(GetSerialNumberText(capsule), serial);
    QCOMPARE(GetProductionDateText(capsule), date);
    QCOMPARE(GetFirmwareVersionText(capsule, QLocale::c()), firmware);
    QCOMPARE(GetFirmwareVersionText(capsule, QLocale(QLocale::German, QLocale::Germany)), QString(firmware).replace('.', ','));
}

QTEST_APPLESS_MAIN(TestIdentityTexts)
#include "tst_identity_texts.moc"
