/*
 * Checks the comparison of a profile sent to the charger with the one read back. Each row starts
 * with two equal capsules and a full set of arrived ids, then changes values in the received one
 * or takes ids out of the set. CompareSentRows must list changed rows as differing and absent ones
 * as missing, and leave the charger's identity out of both.
 */
#include "capsule.h"
#include "profile_read_back.h"
#include "value_helpers.h"

#include <QTest>

using namespace kw;

namespace {

const int kSection2Current = SectionBaseId(2) + 2;

/// Rows as id and raw value.
using Rows = QList<std::pair<int, int>>;

QSet<int> allRows()
{
    QSet<int> ids;
    const Capsule capsule;
    std::uint8_t hi = 0;
    std::uint8_t lo = 0;
    // The same two variables are input and output, so each call steps on from the row found
    // before. The walk starts at 0, 0 and ends when the call returns false.
    while (capsule.GetNextPar(hi, lo, hi, lo))
        ids.insert(MakeParID(hi, lo));
    return ids;
}

// Splits the id into the two bytes that the capsule takes, the reverse of MakeParID in allRows().
void put(Capsule &capsule, int id, int value) { capsule.PutDataToCapsule(HiByte(id), LoByte(id), value); }

} // namespace

class TestProfileReadBack : public QObject
{
    Q_OBJECT

private slots:
    void comparesEverySentRow_data();
    void comparesEverySentRow();
};

void TestProfileReadBack::comparesEverySentRow_data()
{
    QTest::addColumn<Rows>("onCharger"); // id, raw value
    QTest::addColumn<QList<int>>("notArrived");
    QTest::addColumn<QList<int>>("differing");
    QTest::addColumn<QList<int>>("missing");
    QTest::addRow("same") << Rows{} << QList<int>{} << QList<int>{} << QList<int>{};
    QTest::addRow("a general value") << Rows{{kParNominalVoltage, 961}} << QList<int>{}
                                     << QList<int>{kParNominalVoltage} << QList<int>{};
    // The changes are made with 425 first, but the result must list it last: the order comes from
    // the table and not from the changes.
    QTest::addRow("two, in table order") << Rows{{425, 1}, {kSection2Current, 7}} << QList<int>{}
                                         << QList<int>{kSection2Current, 425} << QList<int>{};
    // A row that did not come back holds the default here, which may even equal the sent value.
    QTest::addRow("not arrived, default equal") << Rows{} << QList<int>{kSection2Current}
                                                << QList<int>{} << QList<int>{kSection2Current};
    // The identity is the charger's own, never sent.
    QTest::addRow("identity differs") << Rows{{kParSerialLsb, 1}} << QList<int>{kParFirmwareVersion}
                                      << QList<int>{} << QList<int>{};
}

void TestProfileReadBack::comparesEverySentRow()
{
    // The alias Rows keeps the comma of std::pair<int, int> out of the macro, which would take it
    // as the start of another argument.
    QFETCH(Rows, onCharger);
    QFETCH(QList<int>, notArrived);
    QFETCH(QList<int>, differing);
    QFETCH(QList<int>, missing);
    const Capsule sent;
    // A copy, so a row that is not changed below is equal to the sent one. An id taken out of
    // arrived can therefore be found missing only through the set, not through its value.
    Capsule received = sent;
    for (const auto &[id, value] : onCharger)
        put(received, id, value);
    QSet<int> arrived = allRows();
    for (int id : notArrived)
        arrived.remove(id);
    const ReadBackResult result = CompareSentRows(sent, received, arrived);
    QCOMPARE(result.differing, differing);
    QCOMPARE(result.missing, missing);
    QCOMPARE(result.matches(), differing.isEmpty() && missing.isEmpty());
}

QTEST_GUILESS_MAIN(TestProfileReadBack)
#include "tst_profile_read_back.moc"
