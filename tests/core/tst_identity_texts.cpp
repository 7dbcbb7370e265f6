/*
 * Checks how the identity rows of a charger become text: type, serial number, production date and
 * firmware version for display, and a name for files. Each test fills a fresh Capsule with raw
 * numbers and reads the texts back. The display texts cut or drop what does not fit, so two
 * chargers can look alike on screen; the file name must keep them apart, and the last test tries
 * this over a grid of identities.
 */
#include "capsule.h"
#include "identity_texts.h"

#include <QHash>
#include <QRegularExpression>
#include <QTest>

using namespace kw;

class TestIdentityTexts : public QObject
{
    Q_OBJECT

private slots:
    void decoding_data();
    void decoding();
    void chargerFileNames_data();
    void chargerFileNames();
    void chargerFileNamesNeverMeet();
};

void TestIdentityTexts::decoding_data()
{
    QTest::addColumn<QList<int>>("rows"); // ids 1..6
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("firmware");
    // 5889 is 0x1701: the high byte is day 23, the low byte month 1. The firmware row counts
    // hundredths, so 999 reads 9.99.
    QTest::addRow("placeholders") << QList<int>{9, 0, 23456, 5889, 2002, 999} << "ZLT 519" << "23456" << "23.01.2002" << "9.99";
    QTest::addRow("lowest") << QList<int>{0, 0, 7, 0, 0, 0} << "ZLT 510" << "7" << "00.00.0" << "0.00";
    // The low byte of 0x1A05 is 5, and 510 + 5 gives ZLT 515.
    QTest::addRow("type from the low byte only") << QList<int>{0x1A05, 1, 1, 0x0305, 2004, 120} << "ZLT 515" << "1" << "03.05.2004" << "1.20";
    // A day and month of 255 are cut to 31 and 12, and the year 3000 to 2099. The 9 in row 2, the
    // serial number's high word, does not appear in the serial text.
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
    // The version is the one text here that depends on the locale: German swaps the point for a
    // comma.
    QCOMPARE(GetFirmwareVersionText(capsule, QLocale(QLocale::German, QLocale::Germany)), QString(firmware).replace('.', ','));
}

namespace {

// Builds a capsule with just the three rows that a file name is made from.
Capsule chargerWith(int typeDigit, int serialMsb, int serialLsb)
{
    Capsule capsule;
    capsule.PutDataToCapsule(0, kParTypeLastDigit, typeDigit);
    capsule.PutDataToCapsule(0, kParSerialMsb, serialMsb);
    capsule.PutDataToCapsule(0, kParSerialLsb, serialLsb);
    return capsule;
}

} // namespace

void TestIdentityTexts::chargerFileNames_data()
{
    QTest::addColumn<int>("typeDigit");
    QTest::addColumn<int>("serialMsb");
    QTest::addColumn<int>("serialLsb");
    QTest::addColumn<QString>("name");
    // The names backup folders have had all along, for every charger whose type and serial show whole.
    QTest::addRow("as shown") << 9 << 0 << 23456 << "ZLT519-23456";
    // Up to 26 the digit is added to 510; above that the name carries the raw number instead.
    QTest::addRow("highest type shown") << 26 << 0 << 1 << "ZLT536-1";
    // Shown as ZLT 536 and ZLT 515: the name says what the charger said.
    QTest::addRow("type digit above 26") << 27 << 0 << 1 << "ZLT5xx-type27-1";
    // 0x1A05 is 6661 in decimal, and the name uses the whole row, not just its low byte.
    QTest::addRow("type in the high byte") << 0x1A05 << 0 << 1 << "ZLT5xx-type6661-1";
    // Shown as 23456: the high word follows.
    QTest::addRow("serial with a high word") << 9 << 1 << 23456 << "ZLT519-23456-hi1";
    QTest::addRow("every row at its largest") << 65535 << 65535 << 65535 << "ZLT5xx-type65535-65535-hi65535";
}

void TestIdentityTexts::chargerFileNames()
{
    QFETCH(int, typeDigit);
    QFETCH(int, serialMsb);
    QFETCH(int, serialLsb);
    QFETCH(QString, name);
    QCOMPARE(ChargerFileName(chargerWith(typeDigit, serialMsb, serialLsb)), name);
}

void TestIdentityTexts::chargerFileNamesNeverMeet()
{
    // Identities that share their shown type or serial number: each keeps a name of its own, made of
    // characters that every file system takes.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9-]+$"));
    QHash<QString, QString> owners;
    // The types include pairs that look the same on screen: 256 + 9 shares its low byte with 9,
    // and 27 is shown like 26.
    for (int type : {0, 9, 26, 27, 36, 255, 256 + 9, 0x1A05, 65535}) {
        for (int msb : {0, 1, 2, 65535}) {
            for (int lsb : {0, 1, 2, 23456, 65535}) {
                const QString identity = QStringLiteral("%1/%2/%3").arg(type).arg(msb).arg(lsb);
                const QString name = ChargerFileName(chargerWith(type, msb, lsb));
                QVERIFY2(plain.match(name).hasMatch(), qPrintable(name));
                // The map keeps the identity behind each name, so a failure can report both
                // chargers that met.
                QVERIFY2(!owners.contains(name), qPrintable(identity + " and " + owners.value(name) + ": " + name));
                owners.insert(name, identity);
            }
        }
    }
}

QTEST_APPLESS_MAIN(TestIdentityTexts)
#include "tst_identity_texts.moc"
