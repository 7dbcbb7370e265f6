#include "byte_helpers.h"
#include "capsule.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QTest>

using namespace kw;
using kw::test::hi;
using kw::test::lo;

namespace {

// Type row of condition k (1..5) in section s (1..7) and its threshold row.
int typeId(int section, int condition) { return SectionBaseId(section) + kSecFirstCondition + 3 * (condition - 1); }

} // namespace

class TestCapsule : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void absentIdentifiers_data();
    void absentIdentifiers();
    void valuesAreLimited_data();
    void valuesAreLimited();
    void conditionTypeSetsThresholdScale_data();
    void conditionTypeSetsThresholdScale();
    void walk();
    void initCapsuleModeZeroKeepsIdentity();
    void condTypeLookups_data();
    void condTypeLookups();
    void condTypeCaptions();
};

void TestCapsule::layout()
{
    const Capsule capsule;
    QCOMPARE(capsule.GetTextOfProperty(0, 0), "Par_Root");
    QCOMPARE(capsule.GetStatusOfPar(0, 0), 0);
    QCOMPARE(capsule.GetDataFromCapsule(0, kParSerialLsb), 23456);
    QCOMPARE(capsule.GetStatusOfPar(0, kParFirmwareVersion), 0);
    QCOMPARE(capsule.GetDataFromCapsule(0, kParNominalVoltage), 1440);
    QCOMPARE(capsule.GetScaleOfPar(0, 21), -100);
    QCOMPARE(capsule.GetStatusOfPar(0, 21), -1);
    QCOMPARE(capsule.GetScaleOfPar(0, 38), 60);
    // Section 7 sits at 400..425; its current limit has scale 20, its LED codes their defaults.
    QCOMPARE(capsule.GetTextOfProperty(hi(402), lo(402)), "Max_Lade_Strom");
    QCOMPARE(capsule.GetScaleOfPar(hi(402), lo(402)), 20);
    QCOMPARE(capsule.GetDataFromCapsule(hi(406), lo(406)), 1);
    QCOMPARE(capsule.GetDataFromCapsule(hi(407), lo(407)), 2);
    QCOMPARE(capsule.GetTextOfProperty(hi(425), lo(425)), "Wert_Vorwaerts_Bedingung_5");
    // End marker and the empty rows behind it are never found.
    QCOMPARE(capsule.FindParIndex(255, 255), -1);
    QCOMPARE(capsule.row(Capsule::kUsedRows - 1).hi, 255);
    QCOMPARE(capsule.row(Capsule::kUsedRows).key, QString());
}

void TestCapsule::absentIdentifiers_data()
{
    QTest::addColumn<int>("id");
    QTest::addRow("24") << 24;
    QTest::addRow("36") << 36;
    QTest::addRow("section offset 4") << 104;
    QTest::addRow("section offset 11") << 411;
    QTest::addRow("behind the last section") << 426;
    QTest::addRow("end marker") << 65535;
}

void TestCapsule::absentIdentifiers()
{
    QFETCH(int, id);
    Capsule capsule;
    QCOMPARE(capsule.FindParIndex(hi(id), lo(id)), -1);
    QCOMPARE(capsule.GetDataFromCapsule(hi(id), lo(id)), -1);
    QCOMPARE(capsule.GetStatusOfPar(hi(id), lo(id)), -1);
    QCOMPARE(capsule.GetScaleOfPar(hi(id), lo(id)), 0);
    QCOMPARE(capsule.GetTextOfProperty(hi(id), lo(id)), QString());
    QCOMPARE(capsule.PutScaleToPar(hi(id), lo(id), 7), -1);
    std::uint8_t nextHi = 42, nextLo = 43;
    QVERIFY(!capsule.GetNextPar(hi(id), lo(id), nextHi, nextLo));
    QCOMPARE(nextHi, 42);
    QCOMPARE(nextLo, 43);

    // Writing to an absent id changes no row.
    const Capsule before;
    capsule.PutDataToCapsule(hi(id), lo(id), 12);
    for (int i = 0; i < Capsule::kRowCount; ++i) {
        QCOMPARE(capsule.row(i).value, before.row(i).value);
        QCOMPARE(capsule.row(i).scale, before.row(i).scale);
    }
}

void TestCapsule::valuesAreLimited_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    QTest::addRow("negative") << -5 << 0;
    QTest::addRow("above 16 bits") << 70000 << 65535;
    QTest::addRow("inside") << 1234 << 1234;
}

void TestCapsule::valuesAreLimited()
{
    QFETCH(int, value);
    QFETCH(int, stored);
    Capsule capsule;
    capsule.PutDataToCapsule(0, kParNominalVoltage, value);
    QCOMPARE(capsule.GetDataFromCapsule(0, kParNominalVoltage), stored);
}

void TestCapsule::conditionTypeSetsThresholdScale_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("scaledId");
    QTest::addColumn<int>("scale");
    QTest::addRow("voltage type") << typeId(1, 1) << 10 << typeId(1, 1) + 1 << 20;
    QTest::addRow("time type") << typeId(1, 1) << 41 << typeId(1, 1) + 1 << 1;
    QTest::addRow("no type") << typeId(1, 1) << 0 << typeId(1, 1) + 1 << 1;
    QTest::addRow("limited to 999, unknown") << typeId(1, 1) << 1000 << typeId(1, 1) + 1 << 1;
    QTest::addRow("temperature type, last condition of section 7") << typeId(7, 5) << 20 << 425 << 2;
    QTest::addRow("current type, section 3 condition 2") << typeId(3, 2) << 30 << typeId(3, 2) + 1 << 20;
    // Not a type row: the neighbouring threshold keeps its scale.
    QTest::addRow("condition count row") << 400 << 20 << 401 << 1;
    QTest::addRow("threshold row itself") << typeId(1, 1) + 1 << 10 << typeId(1, 1) + 2 << 1;
}

void TestCapsule::conditionTypeSetsThresholdScale()
{
    QFETCH(int, id);
    QFETCH(int, value);
    QFETCH(int, scaledId);
    QFETCH(int, scale);
    Capsule capsule;
    capsule.PutDataToCapsule(hi(id), lo(id), value);
    QCOMPARE(capsule.GetScaleOfPar(hi(scaledId), lo(scaledId)), scale);
}

void TestCapsule::walk()
{
    const Capsule capsule;
    std::uint8_t h = 0, l = 0;
    QVERIFY(capsule.GetNextPar(0, 0, h, l));
    QCOMPARE(MakeParID(h, l), 1);
    QVERIFY(!capsule.GetNextPar(hi(425), lo(425), h, l));

    QList<int> ids{0};
    h = l = 0;
    while (capsule.GetNextPar(h, l, h, l)) {
        QVERIFY(MakeParID(h, l) > ids.last());
        ids.append(MakeParID(h, l));
    }
    QCOMPARE(ids.size(), 165);
    QCOMPARE(ids.last(), 425);
}

void TestCapsule::initCapsuleModeZeroKeepsIdentity()
{
    Capsule capsule;
    capsule.PutDataToCapsule(0, kParSerialLsb, 777);
    capsule.PutDataToCapsule(0, kParNominalVoltage, 480);
    capsule.PutDataToCapsule(hi(typeId(2, 1)), lo(typeId(2, 1)), 10);
    QCOMPARE(capsule.GetScaleOfPar(hi(typeId(2, 1) + 1), lo(typeId(2, 1) + 1)), 20);

    capsule.InitCapsuleDefaults(Language(Language::kEnglish));
    QCOMPARE(capsule.GetDataFromCapsule(0, kParSerialLsb), 777);
    QCOMPARE(capsule.GetDataFromCapsule(0, kParNominalVoltage), 1440);
    QCOMPARE(capsule.GetDataFromCapsule(hi(typeId(2, 1)), lo(typeId(2, 1))), 0);
    QCOMPARE(capsule.GetScaleOfPar(hi(typeId(2, 1) + 1), lo(typeId(2, 1) + 1)), 1);
    QCOMPARE(capsule.condTypes().GetTextOfCondType(10, 0, 0), "Charging voltage above  [V]");

    capsule.InitCapsule(-1);
    QCOMPARE(capsule.GetDataFromCapsule(0, kParSerialLsb), 23456);
}

void TestCapsule::condTypeLookups_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("english");
    QTest::addRow("10") << 10 << 20 << "Charging voltage above  [V]";
    QTest::addRow("21") << 21 << 2 << "Temperature rise above [°C]";
    QTest::addRow("52") << 52 << 2 << "Relative amount of charge in this section above  [%]";
    QTest::addRow("61") << 61 << 1 << "Digital Input DI3 ON/OFF  [1/0]";
    QTest::addRow("62, last entry searched") << 62 << 1 << "Digital Input DI4 ON/OFF  [1/0]";
    QTest::addRow("0") << 0 << 1 << "";
    QTest::addRow("12") << 12 << 1 << "";
    QTest::addRow("255 ends the table") << 255 << 1 << "";
    QTest::addRow("999") << 999 << 1 << "";
}

void TestCapsule::condTypeLookups()
{
    QFETCH(int, code);
    QFETCH(int, scale);
    QFETCH(QString, english);
    CondTypeTable table;
    table.InitCondTypeTable(Language(Language::kEnglish));
    QCOMPARE(table.GetScaleOfCondType(std::int16_t(code)), scale);
    QCOMPARE(table.GetTextOfCondType(std::int16_t(code), 0, 0), english);
}

void TestCapsule::condTypeCaptions()
{
    CondTypeTable table;
    table.InitCondTypeTable(Language(Language::kGerman));
    QCOMPARE(table.GetTextOfCondType(41, 0, 0), "Abschnitts-Ladezeit überschritten  [Min]");
    // The printed sheet reads the caption in its own language, whatever the table was filled in.
    QCOMPARE(table.GetTextOfCondType(41, 1, Language::kEnglish), "Charging time of this section above  [Min]");

    // A threshold of 2.5 A under the current type is stored as raw 50.
    Capsule capsule;
    const int type = typeId(1, 1);
    capsule.PutDataToCapsule(hi(type), lo(type), 30);
    const int scale = capsule.GetScaleOfPar(hi(type + 1), lo(type + 1));
    QCOMPARE(*ToInt32Nearest(2.5 * scale), 50);
}

QTEST_APPLESS_MAIN(TestCapsule)
#include "tst_capsule.moc"
