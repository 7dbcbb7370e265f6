/*
 * Checks how ReplyDelivery cuts pushed replies into pieces and when it lets each piece out, on
 * made-up nanosecond times with no clock or waiting. A row gives the settings and replies;
 * pieces() pushes them, then follows nextDueNs() from one due time to the next and gathers what
 * takeDue() returns until the queue is empty. Expected times come from busy(), the wire time at
 * 19200 baud, plus any latency.
 */
#include "reply_delivery.h"

#include <QTest>

using kw::sim::ReplyDelivery;

namespace {

constexpr qint64 kMs = 1'000'000;

/// Wire time of the first n bytes of a busy line in ns, rounded up: 10 bits each at 19200 baud.
qint64 busy(qint64 n)
{
    // Rounding applies to the total, not to a single byte: busy(1) is 520834 and busy(2) is
    // 1041667, one less than twice busy(1). Adding 19199 before the division by 19200 rounds up.
    return (n * 10 * 1'000'000'000LL + 19199) / 19200;
}

struct Reply
{
    int size;
    qint64 readyNs;
};

struct Piece
{
    int size;
    qint64 dueNs;
    bool operator==(const Piece &) const = default;
};

// Qt Test finds this by argument-dependent lookup to print a mismatched Piece, and frees the
// result with delete[], hence qstrdup().
char *toString(const Piece &p)
{
    return qstrdup(qPrintable(QStringLiteral("%1 bytes at %2 ns").arg(p.size).arg(p.dueNs)));
}

/// Replies of counting bytes, so that order and piece boundaries both show.
QList<QByteArray> replyBytes(const QList<Reply> &replies)
{
    QList<QByteArray> bytes;
    // The counter runs on across replies: sizes 6 and 3 give bytes 1 to 6 and 7 to 9.
    char next = 1;
    for (const Reply &r : replies) {
        QByteArray reply;
        for (int i = 0; i < r.size; ++i)
            reply.append(next++);
        bytes.append(reply);
    }
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(QList<Reply>)
Q_DECLARE_METATYPE(QList<Piece>)

class TestReplyDelivery : public QObject
{
    Q_OBJECT

private slots:
    void pieces_data();
    void pieces();
    void aLateLookKeepsThePiecesApart();
};

void TestReplyDelivery::pieces_data()
{
    QTest::addColumn<bool>("paced");
    // A fifo of 0 stands for no FIFO: bytes then pass one by one when paced, or as a whole reply
    // when unpaced or under a latency.
    QTest::addColumn<int>("fifo");
    QTest::addColumn<int>("latencyMs");
    QTest::addColumn<QList<Reply>>("replies");
    QTest::addColumn<QList<Piece>>("pieces");

    const QList<Reply> ten{{10, 0}};
    QTest::addRow("paced, byte by byte") << true << 0 << 0 << QList<Reply>{{3, 0}}
                                         << QList<Piece>{{1, busy(1)}, {1, busy(2)}, {1, busy(3)}};
    QTest::addRow("unpaced, whole") << false << 0 << 0 << ten << QList<Piece>{{10, 0}};
    QTest::addRow("FIFO of 4: ceil(10/4) pieces, each when its last byte is in")
        << true << 4 << 0 << ten << QList<Piece>{{4, busy(4)}, {4, busy(8)}, {2, busy(10)}};
    QTest::addRow("FIFO of 1: byte by byte") << true << 1 << 0 << QList<Reply>{{2, 0}}
                                             << QList<Piece>{{1, busy(1)}, {1, busy(2)}};
    QTest::addRow("FIFO larger than the reply") << true << 14 << 0 << ten << QList<Piece>{{10, busy(10)}};
    QTest::addRow("FIFO of 14 on a reply of 20") << true << 14 << 0 << QList<Reply>{{20, 0}}
                                                 << QList<Piece>{{14, busy(14)}, {6, busy(20)}};
    QTest::addRow("unpaced FIFO: the pieces, all at once")
        << false << 4 << 0 << ten << QList<Piece>{{4, 0}, {4, 0}, {2, 0}};
    QTest::addRow("latency: whole, after the last byte") << true << 0 << 16 << ten
                                                         << QList<Piece>{{10, busy(10) + 16 * kMs}};
    QTest::addRow("unpaced latency") << false << 0 << 16 << QList<Reply>{{10, 5}} << QList<Piece>{{10, 5 + 16 * kMs}};
    QTest::addRow("latency and FIFO: each piece held")
        << true << 4 << 1 << ten << QList<Piece>{{4, busy(4) + kMs}, {4, busy(8) + kMs}, {2, busy(10) + kMs}};
    // The first reply's rest of 2 bytes goes out at busy(6) rather than waiting for 2 bytes of the
    // next reply.
    QTest::addRow("a piece never spans two replies")
        << true << 4 << 0 << QList<Reply>{{6, 0}, {3, 0}}
        << QList<Piece>{{4, busy(4)}, {2, busy(6)}, {3, busy(9)}};
    // Latency delays the handover, not the line: the second reply is due at busy(4) + 2 ms =
    // 4083334 ns, with no added wait for the first one's 2 ms.
    QTest::addRow("latency: each reply on its own")
        << true << 0 << 2 << QList<Reply>{{2, 0}, {2, 0}}
        << QList<Piece>{{2, busy(2) + 2 * kMs}, {2, busy(4) + 2 * kMs}};
}

// Looked at exactly when each piece falls due, and a nanosecond before: nothing comes early, each piece
// comes whole, and the bytes keep their order.
void TestReplyDelivery::pieces()
{
    QFETCH(bool, paced);
    QFETCH(int, fifo);
    QFETCH(int, latencyMs);
    QFETCH(QList<Reply>, replies);
    QFETCH(QList<Piece>, pieces);

    ReplyDelivery delivery(paced, fifo, latencyMs);
    const QList<QByteArray> bytes = replyBytes(replies);
    for (qsizetype i = 0; i < replies.size(); ++i)
        delivery.push(bytes[i], replies[i].readyNs);

    QList<Piece> got;
    QByteArray arrived;
    while (const auto due = delivery.nextDueNs()) {
        QVERIFY(delivery.takeDue(*due - 1).isEmpty());
        // Several pieces may share a due time, as in the unpaced FIFO row where three are due at
        // 0, so takeDue() can return more than one.
        const QList<QByteArray> now = delivery.takeDue(*due);
        QVERIFY(!now.isEmpty());
        for (const QByteArray &piece : now) {
            got.append({int(piece.size()), *due});
            arrived += piece;
        }
        QVERIFY(got.size() <= pieces.size());
    }
    QCOMPARE(got, pieces);
    QCOMPARE(arrived, bytes.join());
    QVERIFY(delivery.isEmpty());
}

// A simulator that wakes late hands on everything due, but still piece by piece.
void TestReplyDelivery::aLateLookKeepsThePiecesApart()
{
    ReplyDelivery delivery(true, 14, 0);
    delivery.push(QByteArray(30, 'x'), 0);
    // The look comes a full second after the last byte was due, yet the 30 bytes must still come
    // as 14 + 14 + 2.
    const QList<QByteArray> late = delivery.takeDue(busy(30) + 1000 * kMs);
    QCOMPARE(late.size(), 3);
    QCOMPARE(late[0].size(), 14);
    QCOMPARE(late[1].size(), 14);
    QCOMPARE(late[2].size(), 2);
    QVERIFY(!delivery.nextDueNs());
}

QTEST_GUILESS_MAIN(TestReplyDelivery)
#include "tst_reply_delivery.moc"
