/*
 * Drives a ModelChannel with a ChargerModel behind it and checks when replies, failures and losses
 * reach a user of SerialChannel. Line builds the pair and turns the channel's two signals into a
 * list of texts, so a test compares what came and in which order. Requests go in through write();
 * replies come out later, once the test lets the event loop run with QTRY_COMPARE or qWait. The
 * login in Line's constructor draws no reply, so events starts empty and counts from a test's own
 * requests.
 */
#include "model_channel.h"
#include "sim_test_support.h"

#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTest>

using namespace kw;
using namespace kw::sim;
using namespace simtest;

namespace {

/// A logged-in charger behind a channel, with everything the channel hands on, in order.
struct Line
{
    explicit Line(ChargerFaults faults = {}, int turnaroundMs = 0)
        : word(randomLoginWord()), model(word, {}, std::move(faults)), channel(model, turnaroundMs)
    {
        // Both signals are connected before open() and the login write, so nothing the channel
        // hands on can be missed.
        QObject::connect(&channel, &SerialChannel::bytesReceived, &channel,
                         [this](const QByteArray &bytes) { events.append(bytes.toHex(' ')); });
        QObject::connect(&channel, &SerialChannel::failed, &channel, [this](int code, const QString &) {
            events.append("failed " + QByteArray::number(code));
        });
        channel.open();
        channel.write(word + "\r\n");
    }

    QByteArray word;
    // Declared after word, which its constructor reads, and before channel, which refers to it;
    // members are destroyed in reverse, so the channel goes before the model.
    ChargerModel model;
    ModelChannel channel;
    QList<QByteArray> events;
};

} // namespace

class TestModelChannel : public QObject
{
    Q_OBJECT

private slots:
    void repliesArriveFromTheEventLoopInOrder_data();
    void repliesArriveFromTheEventLoopInOrder();
    void repliesInPiecesOfTheFifo_data();
    void repliesInPiecesOfTheFifo();
    void closedChannelTakesNothingAndLosesRepliesUnderWay();
    void hangUp_data();
    void hangUp();
};

void TestModelChannel::repliesArriveFromTheEventLoopInOrder_data()
{
    QTest::addColumn<int>("turnaroundMs");
    QTest::addColumn<int>("latencyMs");
    QTest::addRow("no turnaround") << 0 << 0;
    QTest::addRow("with a turnaround") << 15 << 0;
    QTest::addRow("through a latency timer") << 0 << 16;
    QTest::addRow("a turnaround and a latency timer") << 5 << 10;
}

// Each reply arrives in one piece; the latency fault holds it back like a turnaround.
void TestModelChannel::repliesArriveFromTheEventLoopInOrder()
{
    QFETCH(int, turnaroundMs);
    QFETCH(int, latencyMs);

    ChargerFaults faults;
    faults.latencyMs = latencyMs;
    Line line(faults, turnaroundMs);
    QElapsedTimer sent;
    sent.start();
    QVERIFY(line.channel.write(get(1)));
    QVERIFY(line.channel.write(get(20)));
    QVERIFY2(line.events.isEmpty(), "a reply must not arrive inside write()");
    qint64 firstReplyMs = -1;
    // Connecting after the writes still catches the first reply, since delivery waits for the
    // event loop.
    QObject::connect(&line.channel, &SerialChannel::bytesReceived, &line.channel, [&] {
        if (firstReplyMs < 0)
            firstReplyMs = sent.elapsed();
    });
    QTRY_COMPARE(line.events.size(), 2);
    // The charger thinks before it answers: no reply comes sooner than the turnaround (less the
    // millisecond that whole-millisecond clocks may lose).
    QVERIFY2(firstReplyMs >= turnaroundMs + latencyMs - 1, qPrintable(QString::number(firstReplyMs)));
    QCOMPARE(line.events[0], typeDigitReply().toHex(' '));
    QCOMPARE(line.events[1], hex("02 43 00 14 0A 05 A0 01 08 03").toHex(' '));
    QCOMPARE(line.channel.bytesToWrite(), 0);
}

void TestModelChannel::repliesInPiecesOfTheFifo_data()
{
    QTest::addColumn<int>("fifo");
    QTest::addColumn<QList<int>>("pieceSizes"); // of one 10-byte reply
    QTest::addRow("1") << 1 << QList<int>(10, 1);
    QTest::addRow("3") << 3 << QList<int>{3, 3, 3, 1};
    QTest::addRow("4") << 4 << QList<int>{4, 4, 2};
    QTest::addRow("exactly the reply") << 10 << QList<int>{10};
    QTest::addRow("14") << 14 << QList<int>{10};
}

// ceil(10 / N) pieces a reply, one bytesReceived each; the next reply starts a piece of its own.
void TestModelChannel::repliesInPiecesOfTheFifo()
{
    QFETCH(int, fifo);
    QFETCH(QList<int>, pieceSizes);

    Line line;
    line.channel.setUartFifo(fifo);
    // Two replies show whether pieces cross from one to the next: with a FIFO of 4, 20 bytes run
    // together would make 5 pieces, not 3 + 3.
    QVERIFY(line.channel.write(get(1)));
    QVERIFY(line.channel.write(get(1)));
    QTRY_COMPARE(line.events.size(), 2 * pieceSizes.size());
    // QTRY_COMPARE stops as soon as the count fits; the extra wait lets a surplus piece show up
    // before the count is checked again.
    QTest::qWait(10);
    QCOMPARE(line.events.size(), 2 * pieceSizes.size());

    const QByteArray reply = typeDigitReply();
    for (qsizetype i = 0; i < line.events.size(); ++i) {
        // Piece i maps back to its place in the reply: for sizes 4, 4, 2 and i = 5, inReply is 2
        // and offset 8, so mid(8, 2) is expected.
        const qsizetype inReply = i % pieceSizes.size();
        qsizetype offset = 0;
        for (qsizetype k = 0; k < inReply; ++k)
            offset += pieceSizes[k];
        QCOMPARE(line.events[i], reply.mid(offset, pieceSizes[inReply]).toHex(' '));
    }
}

void TestModelChannel::closedChannelTakesNothingAndLosesRepliesUnderWay()
{
    // The 5 ms turnaround keeps the reply pending while the port closes and opens again; the 30 ms
    // wait then runs well past its due time.
    Line line({}, 5);
    QVERIFY(line.channel.write(get(1)));
    line.channel.close();
    QVERIFY(!line.channel.isOpen());
    QVERIFY(!line.channel.write(get(1)));
    QCOMPARE(line.channel.open().errorCode, 0);
    QTest::qWait(30);
    QVERIFY2(line.events.isEmpty(), "a reply sent while the port was closed is lost");

    // The charger saw only the first get: the one written to the closed port never reached it.
    QCOMPARE(line.model.log().count(), 3);
    QVERIFY(line.channel.write(get(1)));
    QTRY_COMPARE(line.events, QList<QByteArray>{typeDigitReply().toHex(' ')});
}

void TestModelChannel::hangUp_data()
{
    QTest::addColumn<bool>("failOnHangUp");
    QTest::addRow("as a vanished device") << true;
    QTest::addRow("as a silent charger") << false;
}

void TestModelChannel::hangUp()
{
    QFETCH(bool, failOnHangUp);

    ChargerFaults faults;
    faults.hangUpAfterFrames = 1;
    Line line(faults);
    line.channel.setFailOnHangUp(failOnHangUp);
    QVERIFY(line.channel.write(get(1)));

    QList<QByteArray> expected{typeDigitReply().toHex(' ')};
    if (failOnHangUp)
        expected.append("failed " + QByteArray::number(kPortErrorVanished));
    QTRY_COMPARE(line.events, expected);
    // With failOnHangUp the port closes, and both write() and open() fail from then on; without it
    // the port stays open, write() succeeds and no reply follows.
    QCOMPARE(line.channel.isOpen(), !failOnHangUp);
    QCOMPARE(line.channel.vanished(), failOnHangUp);
    QCOMPARE(line.channel.write(get(1)), !failOnHangUp);
    QCOMPARE(line.channel.open().errorCode, failOnHangUp ? int(kPortErrorVanished) : 0);
    QTest::qWait(20);
    QCOMPARE(line.events, expected);
}

// The macro creates a QCoreApplication, whose event loop delivers the replies, without needing a
// display.
QTEST_GUILESS_MAIN(TestModelChannel)
#include "tst_model_channel.moc"
