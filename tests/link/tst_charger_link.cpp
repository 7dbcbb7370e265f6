#include "byte_helpers.h"
#include "capsule.h"
#include "charger_link.h"
#include "charger_model.h"
#include "log_categories.h"
#include "model_channel.h"
#include "profile_file.h"
#include "run_task.h"
#include "scripted_message_box.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

using namespace kw;
using namespace kw::sim;
using kw::test::hex;
using kw::test::hi;
using kw::test::lo;

namespace {

const QByteArray kLoginWord = QByteArrayLiteral("abcdefg");
/// Faults here cost time-outs: short ones, so that a silent charger costs milliseconds. The charger's
/// own timing has one test of its own (slowChargerIsHeardWithinTheRealTimeout).
constexpr LinkTiming kShortTiming{10, 10, 1, 1};

/// Records what the link shows; can cancel a transfer at a given progress.
class RecordingView : public LinkView
{
public:
    void setConnectedState(bool on) override { connected = on; }
    void setChargerType(const QString &text) override { chargerType = text; }
    /// Follows link's progress, and cancels its transfer at cancelAt.
    void watch(ChargerLink &link)
    {
        QObject::connect(&link, &ChargerLink::transferProgressed, &link, [this, &link](int value, int) {
            progress = value;
            if (cancelAt > 0 && value == cancelAt)
                link.abortTransfer();
        });
    }

    bool connected = false;
    QString chargerType = QStringLiteral(" - - -");
    int progress = 0, cancelAt = 0;
};

/// A link to an in-process charger.
struct Bench
{
    explicit Bench(ChargerIdentity identity = {}, ChargerFaults faults = {})
        : model(kLoginWord, identity, faults), channel(model), link(capsule, channel, messages, view)
    {
        link.setLoginWord(kLoginWord);
        link.setTiming(kShortTiming);
        view.watch(link);
    }

    /// Frames the tool sent for property id, from the index'th frame on.
    int framesFor(int id, qsizetype from = 0) const
    {
        const QList<QByteArray> frames = sentFrames().mid(from);
        return int(std::count_if(frames.begin(), frames.end(), [id](const QByteArray &f) {
            return MakeParID(GetFrameField(f, 2), GetFrameField(f, 3)) == id;
        }));
    }

    /// Frames (and texts) the tool sent, in order.
    QList<QByteArray> sent() const
    {
        QList<QByteArray> frames;
        for (const ChargerModel::FrameRecord &r : model.log()) {
            if (r.fromTool)
                frames << r.bytes;
        }
        return frames;
    }
    QList<QByteArray> sentFrames() const
    {
        QList<QByteArray> frames = sent();
        frames.removeIf([](const QByteArray &f) { return f.isEmpty() || f[0] != char(kFrameStart); });
        return frames;
    }

    ChargerModel model;
    ModelChannel channel;
    Capsule capsule;
    test::RecordingMessages messages;
    RecordingView view;
    ChargerLink link;
};

/// The in-process line with one fault of its own: the first login texts lose their first byte to noise.
class NoisyLoginChannel : public SerialChannel
{
public:
    NoisyLoginChannel(ModelChannel &line, int hits) : m_line(line), m_hits(hits)
    {
        connect(&m_line, &SerialChannel::bytesReceived, this, &SerialChannel::bytesReceived);
        connect(&m_line, &SerialChannel::bytesWritten, this, &SerialChannel::bytesWritten);
        connect(&m_line, &SerialChannel::failed, this, &SerialChannel::failed);
    }
    Result open() override { return m_line.open(); }
    void close() override { m_line.close(); }
    bool isOpen() const override { return m_line.isOpen(); }
    qint64 bytesToWrite() const override { return m_line.bytesToWrite(); }
    QString deviceName() const override { return m_line.deviceName(); }
    int loginTexts() const { return m_loginTexts; }
    bool write(const QByteArray &bytes) override
    {
        // The filler before a text ends its line with CR LF too; it is no login.
        const bool loginText = bytes.endsWith("\r\n") && bytes != "dummy\r\n" && !bytes.startsWith(char(kResyncFillerByte));
        m_loginTexts += loginText;
        if (!loginText || m_loginTexts > m_hits)
            return m_line.write(bytes);
        QByteArray hit = bytes;
        hit[0] = char(hit[0] ^ 0x20);
        return m_line.write(hit);
    }

private:
    ModelChannel &m_line;
    int m_hits;
    int m_loginTexts = 0;
};

QList<int> codes(const test::RecordingMessages &messages)
{
    QList<int> list;
    for (const auto &r : messages.reported)
        list << r.code;
    return list;
}

/// The kennwerk.link trace of what runs between start() and the destructor.
class TraceCapture
{
public:
    TraceCapture()
    {
        s_lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("kennwerk.link.debug=true"));
        m_previous = qInstallMessageHandler(&TraceCapture::collect);
    }
    ~TraceCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    const QStringList &lines() const { return s_lines; }

private:
    static void collect(QtMsgType, const QMessageLogContext &context, const QString &text)
    {
        if (qstrcmp(context.category, lcLink().categoryName()) == 0)
            s_lines << text;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

class TestChargerLink : public QObject
{
    Q_OBJECT

private slots:
    void connectToAnsweringCharger();
    void identityRowsThatDidNotArrive_data();
    void identityRowsThatDidNotArrive();
    void oneBadByteCostsOneTry_data();
    void oneBadByteCostsOneTry();
    void resyncBringsTheChargerBackInStep_data();
    void resyncBringsTheChargerBackInStep();
    void loginHitByNoiseIsTriedAgain_data();
    void loginHitByNoiseIsTriedAgain();
    void receiveRecordsWhichRowsArrived();
    void forgetLoginWordWipesTheCallersCopy();
    void connectToSilentCharger_data();
    void connectToSilentCharger();
    void firmwareCaution_data();
    void firmwareCaution();
    void disconnect_data();
    void disconnect();
    void sendProfile();
    void receiveProfile();
    void refusedRow_data();
    void refusedRow();
    void leftOutRowsNameTheirSection_data();
    void leftOutRowsNameTheirSection();
    void downloadStartNotAnswered();
    void cancelDuringReceive();
    void portVanishesDuringTransfer();
    void slowChargerIsHeardWithinTheRealTimeout();
    void traceShowsFramesButNeverTheLoginWord();
};

void TestChargerLink::connectToAnsweringCharger()
{
    Bench b;
    QVERIFY(RunTask(b.link.connectCommand()));
    QVERIFY(b.view.connected);
    QCOMPARE(b.view.chargerType, "ZLT 519");
    QVERIFY(b.messages.reported.isEmpty());
    const QList<QByteArray> sent = b.sent();
    QCOMPARE(sent.first(), "<login>"); // the simulated charger never records the word itself
    QCOMPARE(sent.at(1), hex("02 42 00 01 08 00 4D 03"));
    // Then the identity rows 1..6.
    QCOMPARE(sent.size(), 2 + 6);
    QVERIFY(!b.link.busy());
}

void TestChargerLink::identityRowsThatDidNotArrive_data()
{
    QTest::addColumn<int>("muted");
    QTest::addColumn<int>("firmware");
    QTest::addColumn<bool>("caution");
    QTest::addRow("serial number") << int(kParSerialLsb) << 204 << false;
    QTest::addRow("production year") << int(kParProductionYear) << 150 << true;
    // The capsule's placeholder (9.99) must not pass for the charger's version: without the row, the
    // version is judged neither way.
    QTest::addRow("firmware of an old charger") << int(kParFirmwareVersion) << 150 << false;
}

void TestChargerLink::identityRowsThatDidNotArrive()
{
    QFETCH(int, muted);
    QFETCH(int, firmware);
    QFETCH(bool, caution);
    ChargerIdentity identity;
    identity.firmware = firmware;
    identity.typeDigit = 4;
    ChargerFaults faults;
    faults.ignoreIds = {muted};
    Bench b(identity, faults);
    QVERIFY(RunTask(b.link.connectCommand()));
    for (int id = kParTypeLastDigit; id <= kParFirmwareVersion; ++id)
        QCOMPARE(b.link.identityRowReceived(id), id != muted);
    QCOMPARE(b.view.chargerType, "ZLT 514"); // the type row arrived with the login
    QCOMPARE(codes(b.messages), caution ? QList<int>{kMsgOldFirmware} : QList<int>{});

    // A second connect starts counting afresh: now every row answers.
    b.link.exitCommand();
    ChargerModel answering(kLoginWord, identity);
    ModelChannel channel(answering);
    ChargerLink again(b.capsule, channel, b.messages, b.view);
    again.setLoginWord(kLoginWord);
    QVERIFY(RunTask(again.connectCommand()));
    QVERIFY(again.identityRowReceived(muted));
}

void TestChargerLink::oneBadByteCostsOneTry_data()
{
    // A reply that holds a byte 3 inside (here the value 3 or 770 = 03 02) is where a dirty receive
    // buffer never finds its way back: the 3 empties the overflowing buffer in mid-frame.
    QTest::addColumn<bool>("stray");    ///< a stray byte before the reply, else the reply loses its end byte
    QTest::addColumn<bool>("atConnect"); ///< the login get of a charger of type code 3, else a row of a receive
    QTest::addRow("stray byte, login") << true << true;
    QTest::addRow("lost end byte, login") << false << true;
    QTest::addRow("stray byte, receive") << true << false;
    QTest::addRow("lost end byte, receive") << false << false;
}

void TestChargerLink::oneBadByteCostsOneTry()
{
    QFETCH(bool, stray);
    QFETCH(bool, atConnect);
    const int row = kParNominalVoltage;
    int reply = 1; // the answer to the login get
    if (!atConnect) {
        // After the login get and the six identity rows, the receive's replies in capsule order.
        Capsule order;
        std::uint8_t h = 0, l = 0;
        reply = 7;
        while (order.GetNextPar(h, l, h, l) && MakeParID(h, l) != row)
            ++reply;
        ++reply;
    }
    ChargerIdentity identity;
    identity.typeDigit = 3;
    ChargerFaults faults;
    (stray ? faults.strayBeforeReply : faults.loseEndOfReply) = reply;
    Bench b(identity, faults);
    Capsule onCharger;
    onCharger.PutDataToCapsule(hi(row), lo(row), 770);
    b.model.loadActiveProfile(onCharger);

    QVERIFY(RunTask(b.link.connectCommand()));
    if (atConnect) {
        QCOMPARE(b.framesFor(kParTypeLastDigit), 2 + 1); // the faulty try, its one repeat, the identity get
        QCOMPARE(b.view.chargerType, "ZLT 513");
    }
    const qsizetype before = b.sentFrames().size();
    RunTask(b.link.ReceiveRowsInto(b.capsule));
    QCOMPARE(b.framesFor(row, before), atConnect ? 1 : 2);
    QCOMPARE(b.sentFrames().size() - before, 164 + (atConnect ? 0 : 1));
    QCOMPARE(b.capsule.GetDataFromCapsule(hi(row), lo(row)), 770);
    QCOMPARE(b.link.rowsReceived().size(), 164);
    QVERIFY(b.messages.reported.isEmpty());
}

void TestChargerLink::resyncBringsTheChargerBackInStep_data()
{
    QTest::addColumn<int>("position"); ///< the byte of the request that noise hits
    QTest::addColumn<int>("hit");      ///< what it becomes; -1: it is lost
    QTest::addColumn<bool>("resync");  ///< the repeat goes out behind the filler
    // Every byte of a set request (10 bytes), lost or turned into a Start, End, line-end or other byte.
    for (int position = 0; position < 10; ++position) {
        for (int hit : {-1, 0x00, int(kFrameStart), int(kFrameEnd), 0x0A, 0xFF})
            QTest::addRow("byte %d %s", position, hit < 0 ? "lost" : qPrintable(QString::number(hit, 16))) << position << hit << true;
    }
    // Without the filler, the remains of a request whose Length or End byte was hit swallow the repeat.
    QTest::addRow("length byte hit, no resync") << 4 << 0x00 << false;
    QTest::addRow("end byte lost, no resync") << 9 << -1 << false;
}

// After one hit byte of a request, the repeat that follows the resync filler is heard and answered by
// the simulator's charger, whatever its receiver made of the hit request.
void TestChargerLink::resyncBringsTheChargerBackInStep()
{
    QFETCH(int, position);
    QFETCH(int, hit);
    QFETCH(bool, resync);
    ChargerModel model(kLoginWord);
    model.receive(kLoginWord + "\r\n");
    const int id = kParNominalVoltage;
    SendBuffer buffer;
    BuildFrame(buffer, kOpSetProp, hi(id), lo(id), EncodeValue(960));
    const QByteArray request = buffer.toByteArray();
    QCOMPARE(request.size(), 10);
    QByteArray hitRequest = request;
    if (hit < 0)
        hitRequest.remove(position, 1);
    else
        hitRequest[position] = char(hit);
    model.receive(hitRequest);

    const QByteArray reply = model.receive((resync ? ResyncFiller() : QByteArray()) + request);
    FrameAssembler replies;
    replies.AppendReceivedBytes(reply);
    const bool answered = replies.FrameReceived() && CheckReceivedFrame(replies.ReceivedFrame())
                          && JudgeReply(replies.ReceivedFrame(), kOpSetProp, hi(id), lo(id)).accepted;
    QCOMPARE(answered, resync);
    if (resync)
        QCOMPARE(model.activeProfile().GetDataFromCapsule(hi(id), lo(id)), 960);
}

void TestChargerLink::loginHitByNoiseIsTriedAgain_data()
{
    QTest::addColumn<int>("hits");           ///< login texts hit by noise, from the first
    QTest::addColumn<int>("repeated");       ///< logins after the first
    QTest::addColumn<QList<QByteArray>>("heard"); ///< the texts the charger understood
    // Two gets go unanswered after a hit text; the text goes again within the same login.
    QTest::addRow("one text hit") << 1 << 0 << QList<QByteArray>{"<login>"};
    // Both texts of the first login hit: the second login resyncs, wakes the charger and gets through.
    QTest::addRow("two texts hit") << 2 << 1 << QList<QByteArray>{"dummy\r\n", "dummy\r\n", "dummy\r\n", "<login>"};
}

void TestChargerLink::loginHitByNoiseIsTriedAgain()
{
    QFETCH(int, hits);
    QFETCH(int, repeated);
    QFETCH(QList<QByteArray>, heard);
    ChargerModel model(kLoginWord);
    ModelChannel line(model);
    NoisyLoginChannel channel(line, hits);
    Capsule capsule;
    test::RecordingMessages messages;
    RecordingView view;
    ChargerLink link(capsule, channel, messages, view);
    link.setLoginWord(kLoginWord);
    link.setTiming(kShortTiming);
    int logins = 0;
    connect(&link, &ChargerLink::loginRepeated, this, [&logins] { ++logins; });
    QVERIFY(RunTask(link.ConnectZLT()));
    QVERIFY(view.connected);
    QVERIFY(messages.reported.isEmpty()); // no question
    QCOMPARE(logins, repeated);
    QList<QByteArray> texts;
    for (const ChargerModel::FrameRecord &r : model.log()) {
        if (r.fromTool && r.isText)
            texts << r.bytes;
    }
    QCOMPARE(texts, heard);
    QCOMPARE(channel.loginTexts(), hits + 1);
}

void TestChargerLink::receiveRecordsWhichRowsArrived()
{
    ChargerFaults faults;
    const int muted = SectionBaseId(2) + kSecMaxCurrent;
    faults.ignoreIds = {muted};
    Bench b({}, faults);
    QVERIFY(RunTask(b.link.connectCommand()));
    b.messages.answers = {kAnswerIgnore};
    RunTask(b.link.ReceiveRowsInto(b.capsule));
    QCOMPARE(b.link.rowsReceived().size(), 163);
    QVERIFY(!b.link.rowsReceived().contains(muted));
    QVERIFY(b.link.rowsReceived().contains(kParTypeLastDigit));
}

void TestChargerLink::forgetLoginWordWipesTheCallersCopy()
{
    Bench b;
    QByteArray word(kLoginWord.constData(), kLoginWord.size()); // as a file or prompt hands it over
    b.link.setLoginWord(word);
    QVERIFY(RunTask(b.link.connectCommand()));
    b.link.forgetLoginWord();
    QCOMPARE(word, QByteArray(kLoginWord.size(), '\0'));
}

void TestChargerLink::connectToSilentCharger_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("gets");
    QTest::addColumn<int>("wakeUps");
    // Three logins before each question, each after the first woken by three wake-up texts.
    QTest::addRow("cancel") << QList<int>{kAnswerCancel} << 3 * 4 << 2 * 3;
    QTest::addRow("retry, then cancel") << QList<int>{kAnswerRetry, kAnswerCancel} << 6 * 4 << 5 * 3;
}

void TestChargerLink::connectToSilentCharger()
{
    QFETCH(QList<int>, answers);
    QFETCH(int, gets);
    QFETCH(int, wakeUps);
    ChargerFaults faults;
    faults.silent = true;
    Bench b({}, faults);
    b.messages.answers = answers;
    QVERIFY(!RunTask(b.link.connectCommand()));
    QVERIFY(!b.view.connected);
    QVERIFY(!b.link.isOpen());
    QCOMPARE(codes(b.messages), QList<int>(answers.size(), kMsgConnectFailed));
    const QList<QByteArray> sent = b.sent();
    QCOMPARE(sent.count(hex("02 42 00 01 08 00 4D 03")), gets);
    QCOMPARE(sent.count(QByteArray("dummy\r\n")), wakeUps);
}

void TestChargerLink::firmwareCaution_data()
{
    QTest::addColumn<int>("firmware");
    QTest::addColumn<bool>("caution");
    QTest::addRow("199") << 199 << true;
    QTest::addRow("200") << 200 << false;
}

void TestChargerLink::firmwareCaution()
{
    QFETCH(int, firmware);
    QFETCH(bool, caution);
    ChargerIdentity identity;
    identity.firmware = firmware;
    identity.typeDigit = 30;
    Bench b(identity);
    QVERIFY(RunTask(b.link.connectCommand()));
    QCOMPARE(b.view.chargerType, "ZLT 536");
    QCOMPARE(codes(b.messages), caution ? QList<int>{kMsgOldFirmware} : QList<int>{});
}

void TestChargerLink::disconnect_data()
{
    QTest::addColumn<bool>("answering");
    QTest::addRow("acknowledged") << true;
    QTest::addRow("silent") << false;
}

void TestChargerLink::disconnect()
{
    QFETCH(bool, answering);
    ChargerFaults faults;
    if (!answering)
        faults.ignoreIds = {kLogoutId};
    Bench b({}, faults);
    QVERIFY(RunTask(b.link.connectCommand()));
    const int before = b.sent().size();
    RunTask(b.link.disconnectCommand());
    const QList<QByteArray> logouts = b.sent().mid(before);
    QCOMPARE(logouts.size(), answering ? 1 : 5);
    for (const QByteArray &frame : logouts)
        QCOMPARE(frame, hex("02 41 F0 01 09 04 01 41 03"));
    QCOMPARE(b.view.connected, !answering);
    QCOMPARE(b.link.isOpen(), !answering);
    if (answering)
        QCOMPARE(b.view.chargerType, "- - -");
    QVERIFY(b.messages.reported.isEmpty());
}

void TestChargerLink::sendProfile()
{
    Bench b;
    QVERIFY(RunTask(b.link.connectCommand()));
    b.capsule.PutDataToCapsule(0, kParNominalVoltage, 960);
    b.capsule.PutDataToCapsule(hi(203), lo(203), 70000); // goes out as FF FF
    const int before = b.sentFrames().size();
    RunTask(b.link.SendRows(b.capsule));
    const QList<QByteArray> frames = b.sentFrames().mid(before);
    QCOMPARE(frames.size(), 160);
    QCOMPARE(frames.first(), hex("02 41 F0 00 09 16 01 52 03"));
    QCOMPARE(frames.last(), hex("02 41 F0 00 09 1B 01 57 03"));
    QCOMPARE(frames.at(1), hex("02 41 00 14 0A 03 C0 01 24 03")); // id 20 = 960
    // The rows in capsule order, writable rows only.
    std::uint8_t h = 0, l = 0;
    int i = 1;
    while (b.capsule.GetNextPar(h, l, h, l)) {
        if (b.capsule.GetStatusOfPar(h, l) != -1)
            continue;
        QCOMPARE(GetFrameField(frames.at(i), 1), kOpSetProp);
        QCOMPARE(MakeParID(GetFrameField(frames.at(i), 2), GetFrameField(frames.at(i), 3)), MakeParID(h, l));
        ++i;
    }
    QCOMPARE(b.view.progress, 156);
    QCOMPARE(FormatProfileFile(b.model.activeProfile(), QString()), FormatProfileFile(b.capsule, QString()));
    QVERIFY(b.messages.reported.isEmpty());
}

void TestChargerLink::receiveProfile()
{
    ChargerIdentity identity;
    identity.serialLsb = 777;
    Bench b(identity);
    Capsule onCharger;
    onCharger.PutDataToCapsule(0, kParNominalVoltage, 480);
    onCharger.PutDataToCapsule(hi(202), lo(202), 100);
    b.model.loadActiveProfile(onCharger);
    QVERIFY(RunTask(b.link.connectCommand()));
    const int before = b.sentFrames().size();
    RunTask(b.link.ReceiveRowsInto(b.capsule));
    const QList<QByteArray> frames = b.sentFrames().mid(before);
    QCOMPARE(frames.size(), 164);
    for (const QByteArray &f : frames)
        QCOMPARE(GetFrameField(f, 1), kOpGetProp);
    QCOMPARE(MakeParID(GetFrameField(frames.first(), 2), GetFrameField(frames.first(), 3)), 1);
    QCOMPARE(b.capsule.GetDataFromCapsule(0, kParNominalVoltage), 480);
    QCOMPARE(b.capsule.GetDataFromCapsule(hi(202), lo(202)), 100);
    QCOMPARE(b.capsule.GetDataFromCapsule(0, kParSerialLsb), 777);
    QCOMPARE(b.view.progress, 160);
}

void TestChargerLink::refusedRow_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("frames");    // set frames for the refused row
    QTest::addColumn<bool>("rowsAfter"); // rows after it were sent
    QTest::addColumn<int>("leftOut");
    // A refusal is the charger's answer: no further tries or rounds. The user is asked once the other
    // rows are through; Retry sends it once more, and Abort leaves out nothing but it.
    QTest::addRow("ignore") << QList<int>{kAnswerIgnore} << 1 << true << 1;
    QTest::addRow("retry, then ignore") << QList<int>{kAnswerRetry, kAnswerIgnore} << 2 << true << 1;
    QTest::addRow("abort") << QList<int>{kAnswerAbort} << 1 << true << 1;
}

void TestChargerLink::refusedRow()
{
    QFETCH(QList<int>, answers);
    QFETCH(int, frames);
    QFETCH(bool, rowsAfter);
    QFETCH(int, leftOut);
    ChargerFaults faults;
    const int refused = 25; // Max_Netz_Strom, the fifth writable row
    faults.refuseIds = {refused};
    Bench b({}, faults);
    QVERIFY(RunTask(b.link.connectCommand()));
    b.messages.answers = answers;
    const int before = b.sentFrames().size();
    RunTask(b.link.SendRows(b.capsule));
    const QList<QByteArray> sent = b.sentFrames().mid(before);
    int refusedFrames = 0;
    for (const QByteArray &f : sent)
        refusedFrames += MakeParID(GetFrameField(f, 2), GetFrameField(f, 3)) == refused;
    QCOMPARE(refusedFrames, frames);
    QCOMPARE(b.messages.reported.first().code, int(kMsgPropertyNotSent));
    QCOMPARE(b.messages.reported.first().text, "Max_Netz_Strom");
    QCOMPARE(sent.last(), hex("02 41 F0 00 09 1B 01 57 03")); // the download end, also after Abort
    const bool sentRow26 = std::any_of(sent.begin(), sent.end(), [](const QByteArray &f) {
        return MakeParID(GetFrameField(f, 2), GetFrameField(f, 3)) == 26;
    });
    QCOMPARE(sentRow26, rowsAfter);
    const TransferReport &report = b.link.lastTransfer();
    QCOMPARE(report.leftOut.size(), leftOut);
    QCOMPARE(report.leftOut.first(), refused);
    QCOMPARE(report.refused, QList<int>{refused});
    QVERIFY(report.endAcknowledged);
}

void TestChargerLink::leftOutRowsNameTheirSection_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("named");
    QTest::addRow("English") << int(Language::kEnglish) << "Max_Lade_Strom (Section 3)";
    QTest::addRow("German") << int(Language::kGerman) << "Max_Lade_Strom (Abschnitt 3)";
}

void TestChargerLink::leftOutRowsNameTheirSection()
{
    QFETCH(int, offset);
    QFETCH(QString, named);
    ChargerFaults faults;
    faults.refuseIds = {SectionBaseId(3) + kSecMaxCurrent};
    Bench b({}, faults);
    const Language lang(offset);
    b.link.setLanguage(lang);
    QVERIFY(RunTask(b.link.connectCommand()));
    b.messages.answers = {kAnswerIgnore};
    RunTask(b.link.SendRows(b.capsule));
    QCOMPARE(b.link.lastTransfer().leftOut.size(), 1);
    QCOMPARE(RowName(b.capsule, b.link.lastTransfer().leftOut.first(), lang), named);
}

void TestChargerLink::downloadStartNotAnswered()
{
    ChargerFaults faults;
    faults.ignoreIds = {kDownloadId};
    Bench b({}, faults);
    QVERIFY(RunTask(b.link.connectCommand()));
    const int before = b.sentFrames().size();
    RunTask(b.link.SendRows(b.capsule));
    const QList<QByteArray> sent = b.sentFrames().mid(before);
    // The tries of all three rounds at once, as long as the charger says anything at all: silent for
    // three reply time-outs, it is asked for its type; answering that, it gets the tries once more.
    const QByteArray start = hex("02 41 F0 00 09 16 01 52 03");
    const QByteArray probe = hex("02 42 00 01 08 00 4D 03");
    QCOMPARE(sent, QList<QByteArray>(3, start) + QList<QByteArray>{probe} + QList<QByteArray>(3, start)
                       + QList<QByteArray>{probe});
    QVERIFY(b.messages.reported.isEmpty()); // the caller words the outcome
    QVERIFY(!b.link.lastTransfer().startAcknowledged);
    QVERIFY(!b.link.lastTransfer().chargerSilent); // it answers everything but the download
}

void TestChargerLink::cancelDuringReceive()
{
    Bench b;
    QVERIFY(RunTask(b.link.connectCommand()));
    b.view.cancelAt = 10;
    const int before = b.sentFrames().size();
    RunTask(b.link.ReceiveRowsInto(b.capsule));
    QCOMPARE(b.sentFrames().size() - before, 10);
    QVERIFY(b.messages.reported.isEmpty());
    QVERIFY(b.link.lastTransfer().cancelledByUser);
    QCOMPARE(b.link.lastTransfer().leftOut.size(), 164 - 10);
}

void TestChargerLink::portVanishesDuringTransfer()
{
    ChargerFaults faults;
    faults.hangUpAfterFrames = 30;
    Bench b({}, faults);
    b.channel.setFailOnHangUp(true);
    QVERIFY(RunTask(b.link.connectCommand()));
    RunTask(b.link.SendRows(b.capsule));
    QVERIFY(!b.view.connected);
    QVERIFY(!b.link.isOpen());
    QCOMPARE(b.messages.reported.size(), 1);
    QCOMPARE(b.messages.reported.first().code, int(kMsgConnectionLost));
    QVERIFY2(b.messages.reported.first().text.startsWith("Port simulated charger: the charger's line was closed"),
             qPrintable(b.messages.reported.first().text));
}

// The one test on the charger's own timing: the link waits the full 400 ms for a reply, so a charger
// that takes 300 ms still answers the first get.
void TestChargerLink::slowChargerIsHeardWithinTheRealTimeout()
{
    ChargerModel model(kLoginWord);
    ModelChannel channel(model, 300);
    Capsule capsule;
    test::RecordingMessages messages;
    RecordingView view;
    ChargerLink link(capsule, channel, messages, view);
    link.setLoginWord(kLoginWord);
    QCOMPARE(link.timing().replyTimeoutMs, ChargerLink::kReplyTimeoutMs);
    QVERIFY(RunTask(link.ConnectZLT()));
    const QList<ChargerModel::FrameRecord> &log = model.log();
    const auto gets = std::count_if(log.begin(), log.end(), [](const ChargerModel::FrameRecord &r) {
        return r.fromTool && r.bytes == hex("02 42 00 01 08 00 4D 03");
    });
    QCOMPARE(gets, 1);
    QVERIFY(messages.reported.isEmpty());
}

void TestChargerLink::traceShowsFramesButNeverTheLoginWord()
{
    ChargerFaults faults;
    faults.ignoreIds = {kParSerialLsb}; // a row without an answer is traced too, once per try
    QStringList trace;
    {
        Bench b({}, faults);
        const TraceCapture capture;
        QVERIFY(RunTask(b.link.connectCommand()));
        trace = capture.lines();
    }
    const QString all = trace.join(QLatin1Char('\n'));
    QVERIFY2(!all.contains(QLatin1String(kLoginWord), Qt::CaseInsensitive), qPrintable(all));
    QVERIFY2(!all.contains(QLatin1String(kLoginWord.toHex(' ')), Qt::CaseInsensitive), qPrintable(all));
    // Each line: monotonic milliseconds, the direction, then the bytes.
    const QRegularExpression line(QStringLiteral("^(\\d+) ms ([<>]) (.*)$"));
    qint64 last = 0;
    QStringList shown;
    for (const QString &text : trace) {
        const QRegularExpressionMatch m = line.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        QVERIFY(m.captured(1).toLongLong() >= last);
        last = m.captured(1).toLongLong();
        shown << m.captured(2) + QLatin1Char(' ') + m.captured(3);
    }
    QCOMPARE(shown.first(), "> <login>");
    QCOMPARE(shown.at(1), "> 02 42 00 01 08 00 4D 03");
    QCOMPARE(shown.at(2), "< 02 43 00 01 0A 00 09 00 59 03");
    // An identity row that gets no byte at all is given up after three reply time-outs; a probe that
    // the charger answers shows that it is still there, and the row gets its tries once more before
    // the rows after it follow.
    const int tries = 2 * 3;
    QCOMPARE(shown.count("> 02 42 00 03 08 00 4F 03"), tries);
    // The resync filler before each repeat of the silent row and before each probe.
    const QString filler = QStringLiteral("> ") + QString::fromLatin1(ResyncFiller().toHex(' ').toUpper());
    QCOMPARE(shown.count(filler), tries);
    // The login; the login get, two probes and five identity gets, each with its reply; the tries of
    // the silent row and their fillers.
    QCOMPARE(shown.size(), 1 + 2 * 8 + 2 * tries);
}

QTEST_GUILESS_MAIN(TestChargerLink)
#include "tst_charger_link.moc"
