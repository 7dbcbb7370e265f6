#include "reply_wait.h"

#include <QTest>

using namespace kw;

/// The waiting rules of one reply, on times given by hand.
class TestReplyWait : public QObject
{
    Q_OBJECT

private slots:
    void replyWaitEndsAtTheRightTime_data();
    void replyWaitEndsAtTheRightTime();
    void answerTimesLearnTheChargersWait_data();
    void answerTimesLearnTheChargersWait();
};

void TestReplyWait::replyWaitEndsAtTheRightTime_data()
{
    QTest::addColumn<QList<qint64>>("bytesAt"); ///< when bytes came, in ms after the request had left
    QTest::addColumn<qint64>("deadline");
    QTest::addColumn<qint64>("answerTime");
    // Wait 400, gap 30, from a request that left at 1000.
    QTest::addRow("nothing came: the whole wait") << QList<qint64>{} << qint64(1400) << qint64(-1);
    QTest::addRow("a reply that stopped mid-frame: a gap after its last byte")
        << QList<qint64>{5, 6} << qint64(1036) << qint64(5);
    // A slow reply that keeps coming is never cut by the first-byte wait.
    QTest::addRow("bytes still coming past the wait") << QList<qint64>{390, 410, 430} << qint64(1460) << qint64(390);
    QTest::addRow("bytes handed over late and out of order") << QList<qint64>{20, 12} << qint64(1050) << qint64(20);
}

void TestReplyWait::replyWaitEndsAtTheRightTime()
{
    QFETCH(QList<qint64>, bytesAt);
    QFETCH(qint64, deadline);
    QFETCH(qint64, answerTime);
    ReplyWait wait(1000, 400, 30);
    for (qint64 at : bytesAt)
        wait.bytesCame(1000 + at);
    QCOMPARE(wait.began(), !bytesAt.isEmpty());
    QCOMPARE(wait.deadline(), deadline);
    QCOMPARE(wait.answerTime(), answerTime);
    QVERIFY(!wait.expired(deadline - 1));
    QVERIFY(wait.expired(deadline));
}

void TestReplyWait::answerTimesLearnTheChargersWait_data()
{
    QTest::addColumn<QList<qint64>>("samples");
    QTest::addColumn<int>("ceiling");
    QTest::addColumn<int>("wait");
    QTest::addRow("nothing measured: the whole reply time-out") << QList<qint64>{} << 400 << 400;
    QTest::addRow("a quick charger: the floor") << QList<qint64>(20, 6) << 400 << AnswerTimes::kFloorMs;
    // A steady 30 ms: the mean and little deviation, below the floor.
    QTest::addRow("a steady 30 ms charger") << QList<qint64>(40, 30) << 400 << AnswerTimes::kFloorMs;
    // Between 30 and 90 ms: the mean and four deviations cover the slow answers.
    QTest::addRow("a charger that varies") << QList<qint64>{30, 90, 30, 90, 30, 90, 30, 90} << 400 << 179;
    QTest::addRow("never above the reply time-out") << QList<qint64>{300, 380, 390} << 400 << 400;
    QTest::addRow("a short reply time-out is the ceiling") << QList<qint64>{5, 5} << 10 << 10;
}

void TestReplyWait::answerTimesLearnTheChargersWait()
{
    QFETCH(QList<qint64>, samples);
    QFETCH(int, ceiling);
    QFETCH(int, wait);
    AnswerTimes times;
    times.reset(ceiling);
    for (qint64 ms : samples)
        times.add(ms);
    QCOMPARE(times.waitMs(), wait);
    QCOMPARE(times.samples(), int(samples.size()));
    times.reset(ceiling);
    QCOMPARE(times.waitMs(), ceiling);
}

QTEST_GUILESS_MAIN(TestReplyWait)
#include "tst_reply_wait.moc"
