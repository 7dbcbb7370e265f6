/*
 * Checks the due times WirePacer gives to single bytes on a serial line of 19200 baud, on plain
 * numbers without a clock. Bytes go in with push() and the time they are ready; takeDue() removes
 * those due by a given time, and nextDueNs() tells when to look again. The schedule lives in the
 * pacer and carries on between calls, so the tests also look at odd moments and push again after
 * the queue has run dry.
 */
#include "wire_pacer.h"

#include <QTest>

using kw::sim::WirePacer;

namespace {

/// Wire time of the first n bytes of a busy line in ns, rounded up: 10 bits each at 19200 baud.
qint64 busy(qint64 n)
{
    // Rounding the total keeps the rate: 1920 bytes take exactly 1'000'000'000 ns, while 1920
    // times a rounded 520834 would come to 1'000'001'280.
    return (n * 10 * 1'000'000'000LL + 19199) / 19200;
}

struct Push
{
    int count;
    qint64 readyNs;
};

} // namespace

Q_DECLARE_METATYPE(QList<Push>)

class TestWirePacer : public QObject
{
    Q_OBJECT

private slots:
    void dueTimes_data();
    void dueTimes();
    void takesOnlyWhatIsDueAndKeepsTheRate();
    void wakesOnlyForTheBytesThatMatter();
};

void TestWirePacer::dueTimes_data()
{
    QTest::addColumn<bool>("paced");
    QTest::addColumn<QList<Push>>("pushes");
    QTest::addColumn<QList<qint64>>("due");

    QTest::addRow("back to back") << true << QList<Push>{{3, 0}} << QList<qint64>{busy(1), busy(2), busy(3)};
    // The second byte is ready at 100 ns, but the line is taken until 520834, so it is due at
    // busy(2).
    QTest::addRow("a byte waits for the line")
        << true << QList<Push>{{1, 0}, {1, 100}} << QList<qint64>{busy(1), busy(2)};
    QTest::addRow("an idle line starts at the arrival")
        << true << QList<Push>{{1, 0}, {2, 1'000'000'000}}
        << QList<qint64>{busy(1), 1'000'000'000 + busy(1), 1'000'000'000 + busy(2)};
    QTest::addRow("a turnaround holds the bytes back")
        << true << QList<Push>{{1, 5'000'000}} << QList<qint64>{5'000'000 + busy(1)};
    QTest::addRow("unpaced: due when ready") << false << QList<Push>{{2, 7}, {1, 900}} << QList<qint64>{7, 7, 900};
    // The later push is ready at 50 but waits behind the byte due at 900, so the order holds.
    QTest::addRow("unpaced: no overtaking") << false << QList<Push>{{1, 900}, {1, 50}} << QList<qint64>{900, 900};
}

void TestWirePacer::dueTimes()
{
    QFETCH(bool, paced);
    QFETCH(QList<Push>, pushes);
    QFETCH(QList<qint64>, due);

    WirePacer pacer(paced);
    char next = 'a';
    for (const Push &p : pushes) {
        QByteArray bytes;
        for (int i = 0; i < p.count; ++i)
            bytes += next++;
        pacer.push(bytes, p.readyNs);
    }
    QCOMPARE(pacer.nextDueNs(), std::optional<qint64>(due.first()));
    const auto taken = pacer.takeDue(std::numeric_limits<qint64>::max() / 4);
    QCOMPARE(taken.size(), due.size());
    for (qsizetype i = 0; i < taken.size(); ++i) {
        QCOMPARE(taken[i].byte, char('a' + i));
        QCOMPARE(taken[i].dueNs, due[i]);
    }
    QVERIFY(pacer.isEmpty());
    QCOMPARE(pacer.nextDueNs(), std::nullopt);
}

void TestWirePacer::takesOnlyWhatIsDueAndKeepsTheRate()
{
    // One second of line: 1920 bytes. A look just before the second has passed misses only the last
    // byte; looks at odd moments never shift the schedule.
    WirePacer pacer(true);
    pacer.push(QByteArray(1920, 'x'), 0);
    QCOMPARE(pacer.takeDue(busy(1) - 1).size(), 0);
    // Byte 237 is due at 123'437'500 ns and byte 238 at 123'958'334, so 237 bytes are out by then.
    QCOMPARE(pacer.takeDue(123'456'789).size(), 237);
    QCOMPARE(pacer.takeDue(999'999'999).size(), 1919 - 237);
    QCOMPARE(pacer.nextDueNs(), std::optional<qint64>(1'000'000'000));
    const auto last = pacer.takeDue(1'000'000'000);
    QCOMPARE(last.size(), 1);
    QCOMPARE(last.first().dueNs, 1'000'000'000);
    QCOMPARE(WirePacer::wireTimeNs(1920), 1'000'000'000);

    // A long stream pushed in pieces (longer than the queue keeps before compacting) stays exact.
    WirePacer stream(true);
    qint64 taken = 0;
    for (int second = 1; second <= 10; ++second) {
        stream.push(QByteArray(1920, 'y'), 0);
        // The pushes say ready at 0, yet their bytes follow the last one on the line; a schedule
        // late by even a nanosecond would leave the second's last byte behind.
        taken += stream.takeDue(qint64(second) * 1'000'000'000).size();
        QCOMPARE(taken, qint64(second) * 1920);
    }
}

void TestWirePacer::wakesOnlyForTheBytesThatMatter()
{
    const auto isEnd = [](char byte) { return byte == '\x03'; };
    WirePacer pacer(true);
    // The literal is split because c and d are hex digits and would otherwise join the \x03
    // escape.
    pacer.push(QByteArray("ab\x03" "cd", 5), 0);
    QCOMPARE(pacer.nextDueNs(isEnd), std::optional<qint64>(busy(3)));
    QCOMPARE(pacer.takeDue(busy(3)).size(), 3);
    // Nothing left that matters: the last waiting byte.
    QCOMPARE(pacer.nextDueNs(isEnd), std::optional<qint64>(busy(5)));
    QCOMPARE(pacer.takeDue(busy(5)).size(), 2);
    QCOMPARE(pacer.nextDueNs(isEnd), std::nullopt);
}

QTEST_GUILESS_MAIN(TestWirePacer)
#include "tst_wire_pacer.moc"
