/*
 * Checks the byte frames exchanged with the charger: building them, encoding values, validating
 * received frames, judging replies and assembling frames from a byte stream. A frame is 02,
 * operation, id in two bytes, length, value bytes, checksum in two bytes and 03. The length counts
 * the whole frame, so it is 8 plus the value bytes, and the checksum is the sum of the bytes
 * before it, high byte first. Reply rows build their frames with the same BuildFrame() that the
 * buildFrame rows compare with literal bytes.
 */
#include "byte_helpers.h"
#include "frame_codec.h"

#include <QTest>

using namespace kw;
using kw::test::hex;

namespace {

// Splits the id into its high and low byte, as the frame carries it: 0x0014 goes out as 00 14.
QByteArray built(std::uint8_t op, int id, const QByteArray &value)
{
    SendBuffer buffer;
    BuildFrame(buffer, op, std::uint8_t(id >> 8), std::uint8_t(id & 0xFF), value);
    return buffer.toByteArray();
}

} // namespace

class TestFrameCodec : public QObject
{
    Q_OBJECT

private slots:
    void buildFrame_data();
    void buildFrame();
    void bytesAfterTheCountAreNotSent();
    void valueEncoding_data();
    void valueEncoding();
    void checkReceivedFrame_data();
    void checkReceivedFrame();
    void judgeReply_data();
    void judgeReply();
    void assemblerAtEverySplit();
    void assemblerDiscardsAfterStrayBytes_data();
    void assemblerDiscardsAfterStrayBytes();
};

// Expected frames are written out as bytes, so a fault in the builder cannot hide in the
// expectation.
void TestFrameCodec::buildFrame_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("frame");
    QTest::addRow("get property 1") << 66 << 1 << QByteArray() << hex("02 42 00 01 08 00 4D 03");
    // 1440 is 05 A0. Ten bytes give length 0A, and 02 + 41 + 00 + 14 + 0A + 05 + A0 = 0106 in hex
    // gives the checksum 01 06.
    QTest::addRow("set property 20 to 1440") << 65 << 20 << EncodeValue(1440) << hex("02 41 00 14 0A 05 A0 01 06 03");
    QTest::addRow("download start") << 65 << kDownloadId << QByteArray(1, char(kSynDownloadStart)) << hex("02 41 F0 00 09 16 01 52 03");
    QTest::addRow("download end") << 65 << kDownloadId << QByteArray(1, char(kEscDownloadEnd)) << hex("02 41 F0 00 09 1B 01 57 03");
    QTest::addRow("logout") << 65 << kLogoutId << QByteArray(1, char(kEotLogout)) << hex("02 41 F0 01 09 04 01 41 03");
    // "A".."Q" (65..81) and the header add up to 1353 = 05 49.
    QTest::addRow("20 value bytes are cut to 17")
        << 65 << 20 << QByteArray("ABCDEFGHIJKLMNOPQRST")
        << hex("02 41 00 14 19 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 05 49 03");
}

void TestFrameCodec::buildFrame()
{
    QFETCH(int, op);
    QFETCH(int, id);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, frame);
    QCOMPARE(built(std::uint8_t(op), id, value).toHex(' '), frame.toHex(' '));
}

// A buffer is reused for texts of falling length: a frame of 10 bytes, one of 8, then 7
// characters. Leftovers of a longer content must not show up behind a shorter one.
void TestFrameCodec::bytesAfterTheCountAreNotSent()
{
    SendBuffer buffer;
    BuildFrame(buffer, kOpSetProp, 0, 20, EncodeValue(1440));
    BuildFrame(buffer, kOpGetProp, 0, 1, QByteArray());
    QCOMPARE(buffer.toByteArray(), hex("02 42 00 01 08 00 4D 03"));
    buffer.setText("dummy\r\n");
    QCOMPARE(buffer.toByteArray(), QByteArray("dummy\r\n"));
}

// Values go out as two bytes, high byte first, and are limited to 0..65535. Without the limit
// 70000 would wrap to 4464 and -5 would become FF FB.
void TestFrameCodec::valueEncoding_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addRow("255") << 255 << hex("00 FF");
    QTest::addRow("256") << 256 << hex("01 00");
    QTest::addRow("65535") << 65535 << hex("FF FF");
    QTest::addRow("70000") << 70000 << hex("FF FF");
    QTest::addRow("-5") << -5 << hex("00 00");
}

void TestFrameCodec::valueEncoding()
{
    QFETCH(int, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(EncodeValue(value), bytes);
}

void TestFrameCodec::checkReceivedFrame_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("valid");
    QTest::addRow("set acknowledgement") << hex("02 45 00 14 09 06 00 6A 03") << true;
    QTest::addRow("get reply") << hex("02 43 00 14 0A 05 A0 01 08 03") << true;
    // Length and checksum are right here; the frame fails because a received frame needs at least
    // one value byte, which makes 9 bytes the minimum.
    QTest::addRow("8 bytes without value") << hex("02 42 00 01 08 00 4D 03") << false;
    QTest::addRow("checksum off by one") << hex("02 45 00 14 09 06 00 6B 03") << false;
    // The checksum is right for these bytes (6B), so only the length, 10 against 9 bytes, can
    // cause the rejection.
    QTest::addRow("length does not match") << hex("02 45 00 14 0A 06 00 6B 03") << false;
    QTest::addRow("empty") << QByteArray() << false;
}

void TestFrameCodec::checkReceivedFrame()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, valid);
    QCOMPARE(CheckReceivedFrame(frame), valid);
}

// A set (65) must be answered by 69 and a get (66) by 67, both with the id of the request. An
// expected value of -1 stands for no value, as in every row that is refused or answers a set.
void TestFrameCodec::judgeReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("requestOp");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("value");
    // The string literals below become byte arrays up to their first zero byte, so a value
    // containing 00 needs an explicit size or hex().
    auto reply = [](int op, int id, const QByteArray &values) { return built(std::uint8_t(op), id, values); };
    QTest::addRow("set acknowledged") << reply(69, 20, "\x06") << 65 << 20 << true << -1;
    QTest::addRow("set answered with 5") << reply(69, 20, "\x05") << 65 << 20 << false << -1;
    QTest::addRow("set refused") << reply(68, 20, "\x06") << 65 << 20 << false << -1;
    QTest::addRow("acknowledgement of another id") << reply(69, 21, "\x06") << 65 << 20 << false << -1;
    // Commands are acknowledged with one of these bytes instead of the 6 that acknowledges a
    // property; the next row shows that 6 is refused for them.
    for (char c : {char(4), char(22), char(27)})
        QTest::addRow("command acknowledged with %d", int(c)) << reply(69, kDownloadId, QByteArray(1, c)) << 65 << kDownloadId << true << -1;
    QTest::addRow("command with ACK") << reply(69, kDownloadId, "\x06") << 65 << kDownloadId << false << -1;
    QTest::addRow("get, one value byte") << reply(67, 1, "\x2A") << 66 << 1 << true << 42;
    // Only the first two bytes count: 01 02 is 258, and the 03 is ignored.
    QTest::addRow("get, three value bytes") << reply(67, 1, "\x01\x02\x03") << 66 << 1 << true << 258;
    QTest::addRow("get answered as a set") << reply(69, 1, "\x06") << 66 << 1 << false << -1;
    QTest::addRow("get of another id") << reply(67, 2, "\x01\x02") << 66 << 1 << false << -1;
}

void TestFrameCodec::judgeReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, requestOp);
    QFETCH(int, id);
    QFETCH(bool, accepted);
    QFETCH(int, value);
    // The reply has to be intact first, so that a refusal below comes from its operation, id or
    // value and not from a damaged frame.
    QVERIFY(CheckReceivedFrame(reply));
    const ReplyVerdict verdict = JudgeReply(reply, std::uint8_t(requestOp), std::uint8_t(id >> 8), std::uint8_t(id & 0xFF));
    QCOMPARE(verdict.accepted, accepted);
    QCOMPARE(verdict.value.value_or(-1), value);
}

// Cuts one frame in two at each position, including 0 and the full size, where one part is empty.
// The frame must be reported exactly when its last byte arrives, and an empty append afterwards
// must not take the report back.
void TestFrameCodec::assemblerAtEverySplit()
{
    // A 3 inside the frame (value byte) does not end it: Length 10 against 7 bytes.
    const QByteArray frame = hex("02 43 00 14 0A 05 03 00 6B 03");
    for (int split = 0; split <= frame.size(); ++split) {
        FrameAssembler assembler;
        assembler.AppendReceivedBytes(frame.left(split));
        QCOMPARE(assembler.FrameReceived(), split == frame.size());
        assembler.AppendReceivedBytes(frame.mid(split));
        QVERIFY(assembler.FrameReceived());
        QCOMPARE(assembler.ReceivedFrame(), frame);
        QVERIFY(assembler.ReceiveBuffer().isEmpty());
    }
    // The value bytes 05 03 give 5 * 256 + 3 = 1283, so the inner 3 has survived as data.
    QCOMPARE(DecodeValue(GetFrameValueBytes(frame)), 1283);
    QCOMPARE(GetFrameField(frame, 4), 10);
}

void TestFrameCodec::assemblerDiscardsAfterStrayBytes_data()
{
    QTest::addColumn<QByteArray>("stray");
    QTest::addColumn<int>("lostReplies");
    // The stray byte spoils the reply after it; the buffer passes 25 bytes during the following
    // replies and is emptied at the next End byte, after which frames are recognised again.
    QTest::addRow("one stray byte") << hex("FF") << 3;
    QTest::addRow("stray End byte") << hex("03") << 3;
}

// With one stray byte in front the buffer holds 10, 19 and 28 bytes after the first three replies.
// The third one passes 25 and its End byte empties the buffer, so the reply with index 3 is the
// first to be recognised.
void TestFrameCodec::assemblerDiscardsAfterStrayBytes()
{
    QFETCH(QByteArray, stray);
    QFETCH(int, lostReplies);
    const QByteArray reply = hex("02 45 00 14 09 06 00 6A 03");
    FrameAssembler assembler;
    assembler.AppendReceivedBytes(stray);
    int recognised = 0;
    int firstRecognised = -1;
    for (int i = 0; i < 6; ++i) {
        assembler.AppendReceivedBytes(reply);
        if (assembler.FrameReceived()) {
            if (firstRecognised < 0)
                firstRecognised = i;
            ++recognised;
            // The flag has to be lowered by hand; left up, it would count the next reply whether
            // or not that one was recognised.
            assembler.lowerFrameReceived();
        }
    }
    QCOMPARE(firstRecognised, lostReplies);
    // Once in step again, no further reply may be lost: 6 - 3 = 3 are recognised.
    QCOMPARE(recognised, 6 - lostReplies);
    QCOMPARE(assembler.ReceivedFrame(), reply);
}

QTEST_APPLESS_MAIN(TestFrameCodec)
#include "tst_frame_codec.moc"
